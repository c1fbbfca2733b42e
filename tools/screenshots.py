#!/usr/bin/env python3
"""Takes the README's screenshots: starts citydrive in an offscreen window (no display needed),
drives it through the automation socket and saves the main menu, the garage and the pause screen
at each size into docs/screenshots/ (and the house advert after a spawn, the ride on foot,
driving a car and a motorbike, and the fuel-empty screen). With --missions it takes the mission
pictures instead: an offer, soldiers firing at the player on foot, the chase, the birds, the
escort, the complete screen with its stars and the failed screen. With --traffic it takes the
traffic pictures: a busy street, and a car knocked off its lane driving back.

    tools/screenshots.py [--missions | --traffic] [--build build] [--sizes 1280x720,1920x1080]
"""
import argparse
import json
import math
import os
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Channel:
    def __init__(self, port):
        for _ in range(100):
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise RuntimeError("the game's automation socket did not open")
        self.reader = self.sock.makefile("r")
        self.next_id = 0

    def send(self, **request):
        self.next_id += 1
        request["id"] = self.next_id
        self.sock.sendall((json.dumps(request) + "\n").encode())
        answer = json.loads(self.reader.readline())
        if not answer.get("ok"):
            raise RuntimeError(f"{request} -> {answer}")
        return answer


def heading_to(frm, to):
    """Degrees clockwise from +z, the game's yaw, of the way from `frm` to `to`."""
    return math.degrees(math.atan2(to[0] - frm[0], to[2] - frm[2])) % 360


def ahead(at, yaw, metres):
    r = math.radians(yaw)
    return [at[0] + metres * math.sin(r), at[1], at[2] + metres * math.cos(r)]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_game(binary, size):
    port = free_port()
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    data = tempfile.mkdtemp(prefix="citydrive-shots-")
    game = subprocess.Popen([binary, "--size", size, "--automation-port", str(port),
                             "--data-dir", data], env=env, stderr=subprocess.DEVNULL)
    return game, port


def stop_game(game):
    try:
        game.wait(timeout=10)
    except subprocess.TimeoutExpired:
        game.kill()


def shoot(binary, size, out_dir):
    game, port = start_game(binary, size)
    try:
        ch = Channel(port)
        ch.send(cmd="ads", mode="instant")
        ch.send(cmd="step", seconds=1.5)

        def picture(name):
            ch.send(cmd="screenshot", file=os.path.join(out_dir, f"{name}-{size}.png"))
            print(f"{name}-{size}.png")

        picture("main-menu")
        ch.send(cmd="tap", path="Canvas/MainMenuPanel/GoToGarage")
        ch.send(cmd="step", frames=2)
        picture("garage")
        ch.send(cmd="tap", path="Canvas/VehicleSelectionPanel/Vehicles/Play 0")
        ch.send(cmd="step", seconds=3.5)  # the loading screen, and an advert after the spawn
        picture("house-advert")
        ch.send(cmd="step", seconds=3)  # the advert closes; the ride starts on foot
        # The car waits behind the character: drags on the look area turn it round.
        width = int(size.split("x")[0])
        for _ in range(40):
            yaw = ch.send(cmd="get", path="PlayerCharacter")["rotation"][1]
            if abs(yaw - 180) < 8:
                break
            ch.send(cmd="pointer", action="down", x=width * 0.6, y=300)
            ch.send(cmd="pointer", action="move", dx=width * 0.05)
            ch.send(cmd="step", frames=2)
            ch.send(cmd="pointer", action="up")
            ch.send(cmd="step", frames=2)
        ch.send(cmd="step", seconds=0.5)
        picture("ride")
        ch.send(cmd="tap", path="Canvas/GamePlay/Pause_Resume")
        ch.send(cmd="step", frames=2)
        picture("pause")
        ch.send(cmd="tap", path="Canvas/Pause_Panel/Pause_Resume")
        ch.send(cmd="tap", path="Canvas/GamePlay/EnterExitPlayer")  # the character is beside the car
        ch.send(cmd="step", seconds=1.5)
        ch.send(cmd="press", path="Canvas/GamePlay/CarControlls/CarThrottle")
        ch.send(cmd="step", seconds=3)
        picture("driving")
        ch.send(cmd="release", path="Canvas/GamePlay/CarControlls/CarThrottle")

        # Enough cash for the street bike (vehicle 3), then a ride on it.
        ch.send(cmd="set_setting", key="Doller", type="int", value=200)
        ch.send(cmd="tap", path="Canvas/GamePlay/Pause_Resume")
        ch.send(cmd="tap", path="Canvas/Pause_Panel/Home")
        ch.send(cmd="tap", path="Canvas/MainMenuPanel/GoToGarage")
        ch.send(cmd="tap", path="Canvas/VehicleSelectionPanel/Vehicles/Play 3")
        ch.send(cmd="step", seconds=6.5)
        ch.send(cmd="tap", path="Canvas/GamePlay/EnterExitPlayer")
        ch.send(cmd="step", seconds=1.5)
        ch.send(cmd="press", path="Canvas/GamePlay/BikeControls/Accelration")
        ch.send(cmd="step", seconds=3)
        picture("motorbike")
        ch.send(cmd="release", path="Canvas/GamePlay/BikeControls/Accelration")

        # The tank runs dry: the fuel-empty screen with its refill.
        ch.send(cmd="call", component="canvas_handler", op="LaterOff")
        ch.send(cmd="step", seconds=2)
        picture("fuel-empty")
        ch.send(cmd="quit")
    finally:
        stop_game(game)


MISSIONS = {
    "fight": 0, "birds": 4, "escort": 6, "chase": 8,
}


def shoot_missions(binary, size, out_dir):
    game, port = start_game(binary, size)
    try:
        ch = Channel(port)
        # No interstitials: the result screens are seen as they are, not under an advert.
        ch.send(cmd="ads", mode="never")
        ch.send(cmd="step", seconds=1.5)

        def picture(name):
            ch.send(cmd="screenshot", file=os.path.join(out_dir, f"{name}-{size}.png"))
            print(f"{name}-{size}.png")

        def call(op, *args, component="canvas_handler", path=None):
            request = dict(cmd="call", component=component, op=op, args=list(args))
            if path:
                request["path"] = path
            return ch.send(**request)["result"]

        def get(path):
            return ch.send(cmd="get", path=path)

        def showing(path):
            return path in ch.send(cmd="state")["showing"]

        def accept(number):
            call("Mission_Assign_panel", number)
            ch.send(cmd="step", frames=2)
            ch.send(cmd="tap", path="Canvas/mission_Assign_panel/Card/GO")
            ch.send(cmd="step", frames=3)
            return f"Mission {number}"

        def continue_after_result():
            for panel in ("Canvas/M_complete_Panel", "Canvas/M_failed_Panel"):
                if showing(panel):
                    ch.send(cmd="tap", path=panel + "/Continue")
            ch.send(cmd="step", seconds=1.5)

        def in_car():
            if not get("Canvas/GamePlay/CarControlls")["showing"]:
                ch.send(cmd="tap", path="Canvas/GamePlay/EnterExitPlayer")
                ch.send(cmd="step", seconds=1.5)

        def on_foot():
            if not get("Canvas/GamePlay/FpsControlls")["showing"]:
                ch.send(cmd="tap", path="Canvas/GamePlay/EnterExitPlayer")
                ch.send(cmd="step", seconds=1.2)

        def stand(at, facing):
            ch.send(cmd="place", path="PlayerCharacter", position=[at[0], at[1] + 0.1, at[2]],
                    rotation=[0, facing, 0])
            ch.send(cmd="step", frames=3)

        def tilt_to(down):
            """Looks `down` degrees below level (negative: up) with drags on the look area."""
            width, height = (int(v) for v in size.split("x"))
            for _ in range(30):
                now = get("PlayerCharacter/FirstPersonCamera")["rotation"][0]
                now = now - 360 if now > 180 else now
                if abs(now - down) < 1.5:
                    return
                dy = max(-height * 0.2, min(height * 0.2, (down - now) * 4))
                ch.send(cmd="pointer", action="down", x=width * 0.75, y=height * 0.5)
                ch.send(cmd="pointer", action="move", dy=dy)
                ch.send(cmd="step", frames=2)
                ch.send(cmd="pointer", action="up")
                ch.send(cmd="step", frames=6)

        ch.send(cmd="tap", path="Canvas/MainMenuPanel/GoToGarage")
        ch.send(cmd="tap", path="Canvas/VehicleSelectionPanel/Vehicles/Play 0")
        ch.send(cmd="step", seconds=4)
        in_car()

        # The offer, over the road ahead while the car rolls.
        ch.send(cmd="press", path="Canvas/GamePlay/CarControlls/CarThrottle")
        ch.send(cmd="step", seconds=2)
        ch.send(cmd="release", path="Canvas/GamePlay/CarControlls/CarThrottle")
        call("Mission_Assign_panel", MISSIONS["fight"])
        ch.send(cmd="step", frames=3)
        picture("mission-offer")

        # The fight: on foot in front of the first line, every soldier there firing.
        ch.send(cmd="tap", path="Canvas/mission_Assign_panel/Card/GO")
        ch.send(cmd="step", frames=3)
        fight = f"Mission {MISSIONS['fight']}"
        soldiers = ch.send(cmd="find", tag="Enemy")["paths"]
        on_foot()
        # The first line and the middle of the second start firing once the player has come near.
        for path in soldiers[:3] + soldiers[4:5]:
            at = get(path)["position"]
            stand(ahead(at, 180, 8), 0)
            ch.send(cmd="step", seconds=0.3)
        # South of the middle of the first line, behind its sandbags, the second line beyond.
        middle = get(soldiers[1])["position"]
        spot = ahead(middle, 180, 7.5)
        spot[0] -= 1.2
        stand(spot, 0)
        tilt_to(3)
        ch.send(cmd="step", seconds=1)
        flash = soldiers[1] + "/Figure/Arms/BulletSpawner/MuzzleFlash"
        for _ in range(200):
            ch.send(cmd="step", frames=1)
            if get(flash)["showing"]:
                break
        picture("mission-soldiers")

        # Every soldier down, before their hits empty the health bar: the complete screen.
        for path in soldiers:
            for _ in range(10):
                if call("IsDead", component="EnemyBehaviour", path=path):
                    break
                soldier = get(path)
                at = ahead(soldier["position"], soldier["rotation"][1], 5)
                stand(at, heading_to(at, soldier["position"]))
                ch.send(cmd="tap", path="Canvas/GamePlay/FpsControlls/ShootBullet")
                ch.send(cmd="step", seconds=0.45)
        for _ in range(40):
            if showing("Canvas/M_complete_Panel"):
                break
            ch.send(cmd="step", seconds=0.25)
        # The last kill's instruction line would cover the title: it goes by itself.
        for _ in range(40):
            if not showing("Canvas/InstructionTextObj"):
                break
            ch.send(cmd="step", seconds=0.25)
        ch.send(cmd="step", seconds=0.5)
        picture("mission-complete")
        continue_after_result()

        # The birds over the park: the player on foot at its middle, aiming at one of them.
        birds = accept(MISSIONS["birds"])
        place = get(birds)["position"]
        # The player arriving there releases the flock (a desktop shows no walk stick before a
        # finger touches the screen, so the character is put there).
        stand(place, 0)
        ch.send(cmd="step", seconds=15)
        # Each bird comes to hover at its own spot high above the park: the player aims at the
        # lowest one that has settled, from where it is 55 degrees up.
        def birds_now():
            spots = {}
            for path in ch.send(cmd="find", name="Bird")["paths"]:
                at = get(path).get("position")
                if at:  # not gone between the find and the get
                    spots[path] = at
            return spots
        before = birds_now()
        ch.send(cmd="step", seconds=0.5)
        after = birds_now()
        settled = [at for path, at in after.items()
                   if path in before and math.dist(at, before[path]) < 0.05]
        eye_height = get("PlayerCharacter/FirstPersonCamera")["position"][1] - place[1]
        target = min(settled or after.values(), key=lambda at: at[1])
        across = max(4.0, (target[1] - place[1] - eye_height) / math.tan(math.radians(55)))
        spot = ahead([target[0], place[1], target[2]], 180, across)
        stand(spot, 0)
        tilt_to(-55)
        # The settled birds are far up; one still flying in, close to the sights, shows better.
        eye = get("PlayerCharacter/FirstPersonCamera")["position"]
        sights = (0.0, math.sin(math.radians(55)), math.cos(math.radians(55)))
        for _ in range(900):
            near = False
            for at in birds_now().values():
                way = [a - b for a, b in zip(at, eye)]
                length = math.hypot(*way)
                off = math.degrees(math.acos(max(-1, min(1, sum(
                    w * v for w, v in zip(way, sights)) / max(length, 1e-6)))))
                near = near or (length < 20 and off < 20)
            if near:
                break
            ch.send(cmd="step", frames=1)
        picture("mission-birds")

        # The failed screen: the birds have got away.
        call("Mission_Failed_Fn")
        ch.send(cmd="step", frames=3)
        picture("mission-failed")
        continue_after_result()

        # The AI-car missions: the player's car close behind the car it must follow.
        for kind, name in (("chase", "mission-chase"), ("escort", "mission-escort")):
            mission = accept(MISSIONS[kind])
            in_car()
            target = get(mission)
            ch.send(cmd="place", path="Vehicle 0",
                    position=ahead(target["position"], target["rotation"][1], -10),
                    rotation=[0, target["rotation"][1], 0])
            ch.send(cmd="press", path="Canvas/GamePlay/CarControlls/CarThrottle")
            ch.send(cmd="step", seconds=2)
            ch.send(cmd="release", path="Canvas/GamePlay/CarControlls/CarThrottle")
            picture(name)
            call("Mission_Failed_Fn")
            ch.send(cmd="step", frames=3)
            continue_after_result()
        ch.send(cmd="quit")
    finally:
        stop_game(game)


def shoot_traffic(binary, size, out_dir):
    game, port = start_game(binary, size)
    try:
        ch = Channel(port)
        ch.send(cmd="ads", mode="never")  # no advert over the street
        ch.send(cmd="step", seconds=1.5)

        def picture(name):
            ch.send(cmd="screenshot", file=os.path.join(out_dir, f"{name}-{size}.png"))
            print(f"{name}-{size}.png")

        def vehicles():
            return {v["id"]: v for v in ch.send(cmd="traffic")["list"]}

        def heading_of(vehicle_id):
            """The way a traffic car drives, from where it is now and a moment later."""
            before = vehicles()[vehicle_id]["position"]
            ch.send(cmd="step", seconds=0.2)
            after = vehicles()[vehicle_id]["position"]
            return heading_to(before, after), after

        def decline_offer():
            if "Canvas/mission_Assign_panel" in ch.send(cmd="state")["showing"]:
                ch.send(cmd="tap", path="Canvas/mission_Assign_panel/Card/Abort")
                ch.send(cmd="step", frames=3)

        def clear_spot(behind, metres):
            """A place on the street `metres` behind `behind`, with no traffic car within 6 m."""
            others = [v["position"] for v in vehicles().values()]
            for back in range(metres, metres + 30, 2):
                spot = ahead(behind, yaw, -back)
                if all(math.dist(spot, o) > 6 for o in others):
                    return spot
            return ahead(behind, yaw, -metres)

        def put_player(at, yaw):
            ch.send(cmd="place", path=player, position=[at[0], at[1] + 0.3, at[2]],
                    rotation=[0, yaw, 0])

        ch.send(cmd="tap", path="Canvas/MainMenuPanel/GoToGarage")
        ch.send(cmd="tap", path="Canvas/VehicleSelectionPanel/Vehicles/Play 0")
        ch.send(cmd="step", seconds=4)
        ch.send(cmd="tap", path="Canvas/GamePlay/EnterExitPlayer")
        ch.send(cmd="step", seconds=1.5)
        player = ch.send(cmd="find", tag="Player")["paths"][0]
        ch.send(cmd="tap", path="Canvas/GamePlay/SetFreeRideMode")  # no mission offer on top
        ch.send(cmd="step", seconds=20)  # the far cars come back near the player

        # A busy street: the view along a straight stretch with the most cars ahead in it.
        first = vehicles()
        ch.send(cmd="step", seconds=0.2)
        second = vehicles()
        ways = {}
        for i, v in second.items():
            if (i in first and v["onLane"] and v["mode"] <= 1 and v["speed"] > 10
                    and first[i]["road"] == v["road"] and 0.1 < v["progress"] < 0.6):
                ways[i] = heading_to(first[i]["position"], v["position"])

        def seen_ahead(i):
            eye = ahead(second[i]["position"], ways[i], -14)
            r = math.radians(ways[i])
            count = 0
            for o in second.values():
                if o["mode"] > 2:
                    continue  # parked out of sight
                dx, dz = o["position"][0] - eye[0], o["position"][2] - eye[2]
                along = dx * math.sin(r) + dz * math.cos(r)
                across = abs(dx * math.cos(r) - dz * math.sin(r))
                count += 1 if 0 < along < 120 and across < 0.3 * along + 4 else 0
            return count

        busiest = {"id": max(ways, key=seen_ahead)}
        yaw = ways[busiest["id"]]
        put_player(clear_spot(second[busiest["id"]]["position"], 14), yaw)
        ch.send(cmd="step", seconds=1)  # the camera comes round behind the car
        decline_offer()
        picture("traffic-busy-street")

        # A car knocked off its lane: thrown askew across the street by the blow, it waits,
        # then drives back towards its place in the lane; seen from behind on the street while
        # it is still askew to it.
        knocked = vehicles()[busiest["id"]]
        ch.send(cmd="call", component="AICarHandler", path=knocked["path"],
                op="DebugBringOffRoad")
        r = math.radians(yaw + 90)
        thrown = [knocked["position"][0] + 4 * math.sin(r), knocked["position"][1] + 0.3,
                  knocked["position"][2] + 4 * math.cos(r)]
        ch.send(cmd="place", path=knocked["path"], position=thrown, rotation=[0, yaw + 50, 0])
        for _ in range(160):
            ch.send(cmd="step", seconds=0.25)
            now = vehicles()[busiest["id"]]
            turn = (ch.send(cmd="get", path=now["path"])["rotation"][1] - yaw + 180) % 360 - 180
            if not now["onLane"] and now["route"] > 0 and now["speed"] > 2 and abs(turn) > 15:
                break
        else:
            raise RuntimeError("the knocked car never drove back askew to its lane")
        # Behind it along the street, the knocked car a little aside of the player's.
        spot = clear_spot(now["position"], 20)
        put_player(spot, heading_to(spot, now["position"]) - 12)
        ch.send(cmd="step", seconds=0.5)  # the camera comes round behind the car
        decline_offer()
        picture("traffic-knocked-car")
        ch.send(cmd="quit")
    finally:
        stop_game(game)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--sizes", default="1280x720,1920x1080")
    kind = parser.add_mutually_exclusive_group()
    kind.add_argument("--missions", action="store_true",
                      help="the mission pictures instead of the others")
    kind.add_argument("--traffic", action="store_true",
                      help="the traffic pictures instead of the others")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
    binary = os.path.join(args.build, "app", "citydrive")
    os.makedirs(args.out, exist_ok=True)
    for size in args.sizes.split(","):
        take = shoot_missions if args.missions else shoot_traffic if args.traffic else shoot
        take(binary, size, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
