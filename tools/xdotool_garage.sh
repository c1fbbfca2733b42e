#!/usr/bin/env bash
# Plays the game's window with a real X client: starts Xvfb on a free display, runs citydrive
# in a window there with the automation socket, clicks the garage button with xdotool (aimed
# at the rectangle the automation channel reports), checks the garage shows, presses Escape
# and checks the main menu is back. With --drive it then starts a ride in vehicle 0, gets in with
# the R key and holds the Up arrow, and checks the car moved forward. Exit status 0 when all of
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
# shellcheck source=tools/xvfb_session.sh
. "$root/tools/xvfb_session.sh"
xvfb_session_start "${1:-${CITYDRIVE:-$root/build/app/citydrive}}"

wait_showing yes Canvas/MainMenuPanel
click Canvas/MainMenuPanel/GoToGarage
wait_showing yes Canvas/VehicleSelectionPanel
echo "$script: clicked the garage button at $click_x,$click_y: the garage shows"

xdotool key Escape
wait_showing yes Canvas/MainMenuPanel
wait_showing no Canvas/VehicleSelectionPanel
echo "$script: Escape went back to the main menu"

if [ "$drive" = yes ]; then
  click Canvas/MainMenuPanel/GoToGarage
  wait_showing yes Canvas/VehicleSelectionPanel
  click "Canvas/VehicleSelectionPanel/Vehicles/Play 0"
  wait_showing yes Canvas/GamePlay
  wait_for_advert_to_close
  sleep 0.5
  xdotool key r
  sleep 1.5  # the enter step and its lock-out
  read -r _ _ start <<<"$(position "Vehicle 0")"
  xdotool keydown Up
  sleep 3
  xdotool keyup Up
  read -r _ _ end <<<"$(position "Vehicle 0")"
  [ -n "$start" ] && [ -n "$end" ] || fail "no position for the car: $answer"
  awk -v a="$start" -v b="$end" 'BEGIN { exit !(b > a + 3) }' ||
    fail "the car did not drive forward (z $start -> $end)"
  echo "$script: drove vehicle 0 forward with the Up arrow (z $start -> $end)"
fi

xvfb_session_quit
