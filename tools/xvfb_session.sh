# Sourced by the xdotool scripts: a citydrive window under its own Xvfb, the automation socket
# on fd 3, and the helpers those scripts share. Set `script` (the name messages start with)
# before sourcing, and `xvfb_screen` for a screen other than 1280x720x24, then call
# xvfb_session_start PROGRAM. The window is 1280x720 either way. Needs Xvfb and xdotool.
#
#   request JSON           one request; its answer line lands in $answer
#   wait_showing yes|no P  waits (up to 10 s) until the showing screens do or do not list P
#   click PATH             aims the real pointer at the widget's drawn rectangle and clicks it
#   rect_number FIELD      a field of the last answer's rect (x, y, width, height)
#   position PATH          the world position of an object, as "x y z"
#   wait_for_advert_to_close  after a spawn
#   xvfb_session_quit      quits the game and checks it exited with 0

work=$(mktemp -d)
xvfb_pid= game_pid= window= answer=

xvfb_session_cleanup() {
  exec 3>&-
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap xvfb_session_cleanup EXIT

# A script may define before_fail (a last screenshot, say); it runs once, before the exit.
fail() {
  echo "$script: $*" >&2
  if [ -z "${failing:-}" ] && declare -F before_fail >/dev/null; then
    failing=yes
    before_fail || true
  fi
  [ -s "$work/game.err" ] && tail -n 60 "$work/game.err" | sed 's/^/  citydrive: /' >&2
  exit 1
}

xvfb_session_start() {  # xvfb_session_start PROGRAM
  local program=$1 tool n port=
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$script: $tool is not installed" >&2; exit 2; }
  done
  [ -x "$program" ] || { echo "$script: no program at $program" >&2; exit 2; }

  # A display number nobody holds; Xvfb still refuses a taken one, which is then retried.
  local display=
  for n in $(seq 91 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${xvfb_screen:-1280x720x24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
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
  for _ in $(seq 300); do
    port=$(sed -n 's/.*automation: serving on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/game.err" | head -n1)
    [ -n "$port" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "citydrive ended before serving automation"
    sleep 0.1
  done
  [ -n "$port" ] || fail "citydrive did not open its automation socket"
  exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect to 127.0.0.1:$port"

  window=$(xdotool search --sync --onlyvisible --name '^City Drive$' | head -n1)
  [ -n "$window" ] || fail "no window named City Drive"
  # No window manager runs here: give the window the focus directly.
  xdotool windowfocus --sync "$window"
}

request() {
  printf '%s\n' "$1" >&3
  IFS= read -r -t 10 answer <&3 || fail "no answer to $1"
}

wait_showing() {  # wait_showing yes|no PATH
  for _ in $(seq 100); do
    request '{"cmd":"state"}'
    if [[ $answer == *"\"$2\""* ]]; then [ "$1" = yes ] && return 0; else [ "$1" = no ] && return 0; fi
    sleep 0.1
  done
  fail "expected $2 $( [ "$1" = yes ] && echo showing || echo hidden ); last state: $answer"
}

rect_number() { sed -n "s/.*\"rect\":{[^}]*\"$1\":\(-\{0,1\}[0-9.eE+-]*\).*/\1/p" <<<"$answer"; }

click_x= click_y=
click() {  # click PATH
  request "{\"cmd\":\"get\",\"path\":\"$1\"}"
  local x y w h
  x=$(rect_number x) y=$(rect_number y) w=$(rect_number width) h=$(rect_number height)
  [ -n "$x" ] && [ -n "$h" ] || fail "no rect for $1: $answer"
  click_x=$(awk -v a="$x" -v b="$w" 'BEGIN { printf "%d", a + b / 2 }')
  click_y=$(awk -v a="$y" -v b="$h" 'BEGIN { printf "%d", a + b / 2 }')
  xdotool mousemove --window "$window" "$click_x" "$click_y" click 1
}

wait_for_advert_to_close() {  # the advert a spawn offers closes by itself
  for _ in $(seq 100); do
    request '{"cmd":"ads"}'
    [[ $answer == *'"showingInterstitial":false'* ]] && return 0
    sleep 0.1
  done
  fail "the advert after the spawn did not close: $answer"
}

position() {  # position PATH: "x y z", empty when the object has none
  request "{\"cmd\":\"get\",\"path\":\"$1\"}"
  sed -n 's/.*"position":\[\([^],]*\),\([^],]*\),\([^]]*\)\].*/\1 \2 \3/p' <<<"$answer"
}

xvfb_session_quit() {
  request '{"cmd":"quit"}'
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  local status=0
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" -eq 0 ] || fail "citydrive exited with $status"
}
