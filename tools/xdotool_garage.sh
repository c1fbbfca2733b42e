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
script=xdotool_garage
drive=no
if [ "${1:-}" = --drive ]; then drive=yes; shift; fi
# A screen larger than the window, so that a fullscreen taken for granted shows.
xvfb_screen=1920x1080x24
# shellcheck source=tools/xvfb_session.sh
. "$root/tools/xvfb_session.sh"
xvfb_session_start "${1:-${CITYDRIVE:-$root/build/app/citydrive}}"

wait_showing yes Canvas/MainMenuPanel
click Canvas/MainMenuPanel/GoToGarage
x=$(rect_number x) y=$(rect_number y)
wait_showing yes Canvas/VehicleSelectionPanel
echo "xdotool_garage: clicked the garage button at $click_x,$click_y: the garage shows"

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
  [ "$(rect_number x),$(rect_number y),$now" = "$x,$y,$geometry" ] ||
    fail "after $key the garage button is at $(rect_number x),$(rect_number y) in a $now window (was $x,$y in $geometry)"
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

if [ "$drive" = yes ]; then
  click Canvas/MainMenuPanel/GoToGarage
  wait_showing yes Canvas/VehicleSelectionPanel
  click "Canvas/VehicleSelectionPanel/Vehicles/Play 0"
  wait_showing yes Canvas/GamePlay
  wait_for_advert_to_close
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
  read -r _ _ start <<<"$(position "Vehicle 0")"
  xdotool keydown Up
  sleep 3
  xdotool keyup Up
  read -r _ _ end <<<"$(position "Vehicle 0")"
  [ -n "$start" ] && [ -n "$end" ] || fail "no position for the car: $answer"
  awk -v a="$start" -v b="$end" 'BEGIN { exit !(b > a + 3) }' ||
    fail "the car did not drive forward (z $start -> $end)"
  echo "xdotool_garage: drove vehicle 0 forward with the Up arrow (z $start -> $end)"
fi

xvfb_session_quit
