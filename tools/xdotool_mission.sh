#!/usr/bin/env bash
# Plays an on-foot mission in the game's window with a real X client: starts a ride with real
# clicks, gets into the car with R, brings up an offer (RandomMission through the automation
# channel, instead of the 20 s a player waits, pinned to the first park fight so the run is an
# on-foot one), clicks GO, drives to the mission's start point holding the Up arrow until
# "Please exit the vehicle" shows, leaves the car with R and shoots every soldier holding F,
# then waits for the complete screen, clicks CONTINUE and checks the HUD is back. The automation
# `place` command stands in for the long parts of the way: the car is put 40 m before the start
# point facing it, and the character a few metres in front of each soldier facing it. Exit
# status 0 when all of that happened.
#
#   tools/xdotool_mission.sh [--pictures DIR] [path/to/citydrive]   (default: build/app/citydrive)
#
# --pictures DIR keeps a screenshot of the window at each step, and at a failure, in DIR.
#
# Needs Xvfb and xdotool (scripts/setup installs both). Only bash talks to the socket.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
script=xdotool_mission
pictures=
if [ "${1:-}" = --pictures ]; then pictures=$(realpath -m "$2"); mkdir -p "$pictures"; shift 2; fi
# shellcheck source=tools/xvfb_session.sh
. "$root/tools/xvfb_session.sh"
xvfb_session_start "${1:-${CITYDRIVE:-$root/build/app/citydrive}}"

mission="Mission 0"
approach=40     # metres before the start point where the car is put
stand_off=5     # metres in front of a soldier where the character is put

# Waits (up to $2 tenths of a second, default 100) until the answer to request $1 matches $3.
wait_answer() {  # wait_answer REQUEST GLOB [TENTHS] -> 0 when it matched
  for _ in $(seq "${4:-100}"); do
    request "$1"
    # shellcheck disable=SC2053
    [[ $answer == $2 ]] && return 0
    sleep 0.1
  done
  return 1
}
picture() {  # picture NAME: the window as it is now, with --pictures
  [ -n "$pictures" ] || return 0
  printf '%s\n' "{\"cmd\":\"screenshot\",\"file\":\"$pictures/$1.png\"}" >&3
  IFS= read -r -t 10 _ <&3 || true
}
before_fail() { picture failure; }
call() {  # call COMPONENT OP [PATH] [ARGS-JSON]
  request "{\"cmd\":\"call\",\"component\":\"$1\",\"op\":\"$2\"${3:+,\"path\":\"$3\"}${4:+,\"args\":$4}}"
  [[ $answer == *'"ok":true'* ]] || fail "$1.$2 refused: $answer"
}
# The view's pitch in degrees, down positive: the character's camera tilts, the character turns.
pitch() {
  request '{"cmd":"get","path":"PlayerCharacter/FirstPersonCamera"}'
  sed -n 's/.*"rotation":\[\([^],]*\),.*/\1/p' <<<"$answer" | awk '{ print ($1 > 180 ? $1 - 360 : $1) }'
}
# Tilts the view with the mouse, as a player aims: every pointer move over the menus turned it
# too. The pointer starts from the middle of the window, so moves of this size stay inside it.
aim_with_mouse() {  # aim_with_mouse DEGREES_DOWN
  local now step
  for _ in $(seq 12); do
    now=$(pitch)
    [ -n "$now" ] || fail "no camera on the character: $answer"
    awk -v a="$now" -v b="$1" 'BEGIN { exit !(a - b < 1.5 && b - a < 1.5) }' && return 0
    step=$(awk -v a="$now" -v b="$1" 'BEGIN { d = (b - a) / 0.4; if (d > 150) d = 150;
      if (d < -150) d = -150; printf "%d", d }')
    xdotool mousemove_relative -- 0 "$step"
    sleep 0.4  # the look is smoothed over a few frames
  done
  fail "could not level the view with the mouse (pitch $now, wanted $1)"
}
showing_widget() { request "{\"cmd\":\"get\",\"path\":\"$1\"}"; [[ $answer == *'"showing":true'* ]]; }

# ------------------------------------------------------------------ the ride and the offer
wait_showing yes Canvas/MainMenuPanel
click Canvas/MainMenuPanel/GoToGarage
wait_showing yes Canvas/VehicleSelectionPanel
click "Canvas/VehicleSelectionPanel/Vehicles/Play 0"
wait_showing yes Canvas/GamePlay
wait_for_advert_to_close
echo "$script: the ride started with real clicks"

# In the car before the offer: on foot the pointer's way to GO would turn the view with it.
xdotool key r
wait_answer '{"cmd":"get","path":"Canvas/GamePlay/CarControlls"}' '*"showing":true*' ||
  fail "R did not put the player in the car: $answer"
echo "$script: got into the car with R"

call canvas_handler RandomMission
call canvas_handler Mission_Assign_panel "" "[0]"
wait_showing yes Canvas/mission_Assign_panel
request '{"cmd":"get","path":"Canvas/mission_Assign_panel/Card/Mission_des_text"}'
picture offer
offer=$(sed -n 's/.*"text":"\([^"]*\)".*/\1/p' <<<"$answer")
click Canvas/mission_Assign_panel/Card/GO
wait_showing no Canvas/mission_Assign_panel
request "{\"cmd\":\"get\",\"path\":\"$mission/StartpointHolder/Startpoint\"}"
[[ $answer == *'"exists":true'* ]] || fail "GO did not start $mission: $answer"
echo "$script: clicked GO on the offer \"$offer\": $mission is on"


# ------------------------------------------------------------------ the drive
read -r sx sy sz <<<"$(position "$mission/StartpointHolder/Startpoint")"
# The start point is on the road along the park's south side: come in along it from the west.
request "{\"cmd\":\"place\",\"path\":\"Vehicle 0\",\"position\":[$(awk -v x="$sx" -v d="$approach" \
  'BEGIN { print x - d }'),$(awk -v y="$sy" 'BEGIN { print y + 0.2 }'),$sz],\"rotation\":[0,90,0]}"
[[ $answer == *'"ok":true'* ]] || fail "could not place the car: $answer"
sleep 0.3
xdotool keydown Up
arrived=no
wait_answer '{"cmd":"get","path":"Canvas/InstructionTextObj/Text"}' \
  '*"text":"Please exit the vehicle"*' 200 && arrived=yes
picture arrived
xdotool keyup Up
[ "$arrived" = yes ] || fail "no \"Please exit the vehicle\" after 20 s of the Up arrow: $answer"
read -r cx _ _ <<<"$(position "Vehicle 0")"
echo "$script: held Up from $approach m out: \"Please exit the vehicle\" shows (car at x $cx, start at x $sx)"
# Brake to a stop before getting out, or the car rolls on without its driver.
# While the character sits in the car the pointer can go back to the middle without looking.
xdotool mousemove --window "$window" 640 360
xdotool keydown Down
wait_answer '{"cmd":"get","path":"Vehicle 0"}' '*"speed":[01].*' 40 || true
xdotool keyup Down
xdotool key r
wait_answer '{"cmd":"get","path":"Canvas/GamePlay/FpsControlls"}' '*"showing":true*' ||
  fail "R did not get the player out of the car: $answer"
echo "$script: left the car with R"

# ------------------------------------------------------------------ the fight
request '{"cmd":"find","tag":"Enemy"}'
mapfile -t soldiers < <(grep -o "\"$mission/Enemies/[^\"]*\"" <<<"$answer" | tr -d '"')
[ "${#soldiers[@]}" -gt 0 ] || fail "no soldiers in $mission: $answer"
for soldier in "${soldiers[@]}"; do
  request "{\"cmd\":\"get\",\"path\":\"$soldier\"}"
  read -r ex ey ez <<<"$(sed -n 's/.*"position":\[\([^],]*\),\([^],]*\),\([^]]*\)\].*/\1 \2 \3/p' <<<"$answer")"
  yaw=$(sed -n 's/.*"rotation":\[[^],]*,\([^],]*\),[^]]*\].*/\1/p' <<<"$answer")
  # In front of the soldier, facing it: the pistol aims where the character looks.
  read -r px pz face <<<"$(awk -v x="$ex" -v z="$ez" -v a="$yaw" -v d="$stand_off" 'BEGIN {
    r = a * atan2(0, -1) / 180; printf "%.3f %.3f %.1f", x + d * sin(r), z + d * cos(r), (a + 180) % 360 }')"
  request "{\"cmd\":\"place\",\"path\":\"PlayerCharacter\",\"position\":[$px,$(awk -v y="$ey" \
    'BEGIN { print y + 0.1 }'),$pz],\"rotation\":[0,$face,0]}"
  [[ $answer == *'"ok":true'* ]] || fail "could not place the character at $soldier: $answer"
  sleep 0.2
  aim_with_mouse 8
  picture "aim-${soldier##*/}"
  xdotool keydown f
  dead=no
  wait_answer "{\"cmd\":\"call\",\"component\":\"EnemyBehaviour\",\"op\":\"IsDead\",\"path\":\"$soldier\"}" \
    '*"result":true*' 100 && dead=yes
  xdotool keyup f
  [ "$dead" = yes ] || fail "$soldier still stands after 10 s of F from $stand_off m: $answer"
  echo "$script: shot ${soldier##*/} holding F"
done

# ------------------------------------------------------------------ the result
wait_showing yes Canvas/M_complete_Panel
stars=
for n in 1 2 3; do showing_widget "Canvas/M_complete_Panel/Stars $n" && stars=$n; done
[ -n "$stars" ] || fail "the complete screen shows no star row"
request '{"cmd":"get","path":"Canvas/M_complete_Panel/cash_on_MC"}'
won=$(sed -n 's/.*"text":"\([^"]*\)".*/\1/p' <<<"$answer")
echo "$script: the complete screen shows $stars stars and \"$won\""
# The interstitial it offers covers the window until it closes.
for _ in $(seq 150); do
  request '{"cmd":"state"}'
  if [[ $answer != *'"Canvas/loading_advert_panel"'* ]]; then
    request '{"cmd":"ads"}'
    [[ $answer == *'"showingInterstitial":false'* ]] && break
  fi
  sleep 0.1
done
picture complete
click Canvas/M_complete_Panel/Continue
wait_showing no Canvas/M_complete_Panel
wait_showing yes Canvas/GamePlay
showing_widget Canvas/GamePlay/FpsControlls || fail "the on-foot controls are not back after CONTINUE"
request "{\"cmd\":\"find\",\"name\":\"$mission\"}"
[[ $answer == *'"paths":[]'* ]] || fail "$mission is still in the scene after CONTINUE: $answer"
picture continued
echo "$script: clicked CONTINUE: the HUD shows again and the mission is gone"

xvfb_session_quit
