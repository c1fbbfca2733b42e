#!/usr/bin/env bash
# Plays the game's window with a real X client: starts Xvfb on a free display, runs citydrive
# in a window there with the automation socket, clicks the garage button with xdotool (aimed
# at the rectangle the automation channel reports), checks the garage shows, presses Escape
# and checks the main menu is back, then toggles fullscreen with F11 (which a bare X server does
# not grant) and checks the layout still fits the window. With --drive it then starts a ride in
# vehicle 0, checks the window holds the pointer on foot, frees it on the pause screen Escape
# opens and holds it again after a second Escape, gets in with the R key (the pointer is free in
# the car) and holds the Up arrow, and checks the car moved forward. Exit status 0 when all of
# that happened.
#
#   tools/xdotool_garage.sh [--drive] [path/to/citydrive]      (default: build/app/citydrive)
#
# Needs Xvfb and xdotool (scripts/setup installs both). Only bash talks to the socket.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
drive=no
if [ "${1:-}" = --drive ]; then drive=yes; shift; fi
program=${1:-${CITYDRIVE:-$root/build/app/citydrive}}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "xdotool_garage: $tool is not installed" >&2; exit 2; }
done
[ -x "$program" ] || { echo "xdotool_garage: no program at $program" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid= game_pid=
cleanup() {
  exec 3>&-
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "xdotool_garage: $*" >&2
  [ -s "$work/game.err" ] && sed 's/^/  citydrive: /' "$work/game.err" >&2
  exit 1
}

# A display number nobody holds; Xvfb still refuses a taken one, which is then retried.
display=
for n in $(seq 91 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  # A screen larger than the window, so that a fullscreen taken for granted shows.
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then display=":$n"; break; fi
  xvfb_pid=
done
[ -n "$display" ] || fail "could not start Xvfb"
export DISPLAY=$display
unset SDL_VIDEODRIVER  # the window must reach the X server, not an offscreen surface

# Port 0: the game takes any free port and names it in its log.
SDL_AUDIODRIVER=dummy "$program" --data-dir "$work/data" --size 1280x720 --automation-port 0 \
  --no-pause-on-focus-loss 2>"$work/game.err" &
game_pid=$!
port=
for _ in $(seq 300); do
  port=$(sed -n 's/.*automation: serving on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/game.err" | head -n1)
  [ -n "$port" ] && break
  kill -0 "$game_pid" 2>/dev/null || fail "citydrive ended before serving automation"
  sleep 0.1
done
[ -n "$port" ] || fail "citydrive did not open its automation socket"
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect to 127.0.0.1:$port"

answer=
request() {
  printf '%s\n' "$1" >&3
  IFS= read -r -t 10 answer <&3 || fail "no answer to $1"
}
# Waits (up to 10 s) until the showing screens do or do not list a path.
wait_showing() {  # wait_showing yes|no PATH
  for _ in $(seq 100); do
    request '{"cmd":"state"}'
    if [[ $answer == *"\"$2\""* ]]; then [ "$1" = yes ] && return 0; else [ "$1" = no ] && return 0; fi
    sleep 0.1
  done
  fail "expected $2 $( [ "$1" = yes ] && echo showing || echo hidden ); last state: $answer"
}
number() { sed -n "s/.*\"rect\":{[^}]*\"$1\":\(-\{0,1\}[0-9.eE+-]*\).*/\1/p" <<<"$answer"; }

wait_showing yes Canvas/MainMenuPanel
request '{"cmd":"get","path":"Canvas/MainMenuPanel/GoToGarage"}'
x=$(number x) y=$(number y) w=$(number width) h=$(number height)
[ -n "$x" ] && [ -n "$h" ] || fail "no rect for the garage button: $answer"
cx=$(awk -v a="$x" -v b="$w" 'BEGIN { printf "%d", a + b / 2 }')
cy=$(awk -v a="$y" -v b="$h" 'BEGIN { printf "%d", a + b / 2 }')

window=$(xdotool search --sync --onlyvisible --name '^City Drive$' | head -n1)
[ -n "$window" ] || fail "no window named City Drive"
# No window manager runs here: give the window the focus directly.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" "$cx" "$cy" click 1
wait_showing yes Canvas/VehicleSelectionPanel
echo "xdotool_garage: clicked the garage button at $cx,$cy: the garage shows"

xdotool key Escape
wait_showing yes Canvas/MainMenuPanel
wait_showing no Canvas/VehicleSelectionPanel
echo "xdotool_garage: Escape went back to the main menu"

# No window manager grants fullscreen here: the window keeps its size, and so must the layout.
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
for key in F11 F11; do
  xdotool key "$key"
  sleep 0.5
  request '{"cmd":"get","path":"Canvas/MainMenuPanel/GoToGarage"}'
  now=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
  [ "$(number x),$(number y),$now" = "$x,$y,$geometry" ] ||
    fail "after $key the garage button is at $(number x),$(number y) in a $now window (was $x,$y in $geometry)"
done
echo "xdotool_garage: after F11 the layout fits the $geometry window"

# Waits (up to 10 s) until the window reports the pointer held (true) or free (false).
wait_captured() {
  for _ in $(seq 100); do
    request '{"cmd":"state"}'
    [[ $answer == *"\"pointerCaptured\":$1"* ]] && return 0
    sleep 0.1
  done
  fail "expected pointerCaptured $1; last state: $answer"
}

click() {  # click PATH: aims at the widget's rectangle and clicks it
  request "{\"cmd\":\"get\",\"path\":\"$1\"}"
  local x y w h
  x=$(number x) y=$(number y) w=$(number width) h=$(number height)
  [ -n "$x" ] && [ -n "$h" ] || fail "no rect for $1: $answer"
  xdotool mousemove --window "$window" "$(awk -v a="$x" -v b="$w" 'BEGIN { printf "%d", a + b / 2 }')" \
    "$(awk -v a="$y" -v b="$h" 'BEGIN { printf "%d", a + b / 2 }')" click 1
}
position_z() {  # the world z of an object
  request "{\"cmd\":\"get\",\"path\":\"$1\"}"
  sed -n 's/.*"position":\[[^],]*,[^],]*,\([^]]*\)\].*/\1/p' <<<"$answer"
}

if [ "$drive" = yes ]; then
  click Canvas/MainMenuPanel/GoToGarage
  wait_showing yes Canvas/VehicleSelectionPanel
  click "Canvas/VehicleSelectionPanel/Vehicles/Play 0"
  wait_showing yes Canvas/GamePlay
  # The spawn offers an advert; wait until it has closed by itself.
  for _ in $(seq 100); do
    request '{"cmd":"ads"}'
    [[ $answer == *'"showingInterstitial":false'* ]] && break
    sleep 0.1
  done
  sleep 0.5
  wait_captured true
  xdotool key Escape
  wait_showing yes Canvas/Pause_Panel
  wait_captured false
  xdotool key Escape
  wait_showing no Canvas/Pause_Panel
  wait_captured true
  echo "xdotool_garage: on foot the window holds the pointer; Escape pauses and frees it"
  xdotool key r
  sleep 1.5  # the enter step and its lock-out
  wait_captured false
  start=$(position_z "Vehicle 0")
  xdotool keydown Up
  sleep 3
  xdotool keyup Up
  end=$(position_z "Vehicle 0")
  [ -n "$start" ] && [ -n "$end" ] || fail "no position for the car: $answer"
  awk -v a="$start" -v b="$end" 'BEGIN { exit !(b > a + 3) }' ||
    fail "the car did not drive forward (z $start -> $end)"
  echo "xdotool_garage: drove vehicle 0 forward with the Up arrow (z $start -> $end)"
fi

request '{"cmd":"quit"}'
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$game_pid" || status=$?
game_pid=
[ "$status" -eq 0 ] || fail "citydrive exited with $status"
