#!/usr/bin/env python3
"""Takes the README's screenshots: starts citydrive in an offscreen window (no display needed),
drives it through the automation socket and saves the main menu, the garage and the pause screen
at each size into docs/screenshots/ (and the house advert after a spawn, the ride on foot, driving a car and a motorbike, and the
fuel-empty screen).

    tools/screenshots.py [--build build] [--sizes 1280x720,1920x1080]
"""
import argparse
import json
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
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def shoot(binary, size, out_dir):
    port = free_port()
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    data = tempfile.mkdtemp(prefix="citydrive-shots-")
    game = subprocess.Popen([binary, "--size", size, "--automation-port", str(port),
                             "--data-dir", data], env=env, stderr=subprocess.DEVNULL)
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
        try:
            game.wait(timeout=10)
        except subprocess.TimeoutExpired:
            game.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--sizes", default="1280x720,1920x1080")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
    binary = os.path.join(args.build, "app", "citydrive")
    os.makedirs(args.out, exist_ok=True)
    for size in args.sizes.split(","):
        shoot(binary, size, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
