#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere and starts the installed
# program headless with nothing of the source tree or the build within reach: a clean
# environment, another working folder, and (where the kernel lets a user mount in a namespace of
# its own) empty folders laid over the source tree and the build. The installed game.json is
# changed so that only it names a certain feed: the log then shows which data was read.
#
#   tests/install/install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
has() { [ -e "$1" ] || fail "not installed: ${1#"$work/"}"; }

cmake --install "$build" --prefix "$work/stage" >/dev/null
mv "$work/stage" "$work/moved"
prefix=$work/moved
id=com.citydrive.CityDrive

has "$prefix/bin/citydrive"
for f in game.json fonts/DejaVuSans.ttf fonts/DejaVuSans-Bold.ttf fonts/LICENSE-DejaVu.txt sounds/HeavyFire.wav; do
  has "$prefix/share/citydrive/$f"
done
has "$prefix/share/applications/$id.desktop"
has "$prefix/share/metainfo/$id.metainfo.xml"
for size in 48 64 128 256; do has "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"; done
has "$prefix/share/man/man6/citydrive.6"
has "$prefix/share/doc/citydrive/LICENSE"
has "$prefix/share/doc/citydrive/THIRD-PARTY-NOTICES.md"

marker="file://$work/only-the-installed-data-names-this.json"
sed -i "s|\"feedUrl\": \"[^\"]*\"|\"feedUrl\": \"$marker\"|" "$prefix/share/citydrive/game.json"
grep -q -F "$marker" "$prefix/share/citydrive/game.json" || fail "could not mark the installed game.json"

mkdir -p "$work/home" "$work/elsewhere" "$work/empty"

# Runs the installed program from another folder with only what a player's session would have:
#   run [NAME=VALUE...] -- [option...]
hide=()
if unshare --user --map-root-user --mount true 2>/dev/null; then
  outside=""
  [ "${build#"$source"/}" = "$build" ] && outside=$build  # a build folder outside the source tree
  hide=(unshare --user --map-root-user --mount sh -c \
    'mount -t tmpfs none "$1" && { [ -z "$2" ] || mount -t tmpfs none "$2"; } && shift 2 && exec "$@"' \
    hide "$source" "$outside")
else
  echo "note: no user namespace here; the source tree stays mounted (the program is still moved and run from elsewhere)"
fi
run() {
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  (cd "$work/elsewhere" && env -i HOME="$work/home" PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy "${vars[@]}" \
    "${hide[@]}" "$prefix/bin/citydrive" "$@")
}

version=$(run -- --version)
[[ $version =~ ^citydrive\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"

# The feed is read by a worker thread while the frames run as fast as they can: a busy machine
# may answer it after a short run has ended, so the run is tried again, longer, until it shows.
for frames in 1200 12000 60000; do
  if ! run -- --headless --frames $frames --verbose 2>"$work/log"; then fail "the installed program did not run"; fi
  grep -q -F "IAS: the main feed $marker" "$work/log" && break
done
grep -q -F "[info]  data: game data from $prefix/share/citydrive" "$work/log" || fail "did not read the installed data"
grep -q -F "IAS: the main feed $marker could not be fetched" "$work/log" || fail "the installed game.json was not the one read"
grep -q -F "[error]" "$work/log" && fail "errors in a clean start: $(grep -F '[error]' "$work/log")"
[ -f "$work/home/.local/share/citydrive/settings.db" ] || fail "the settings are not in the XDG data folder"

# The documented override: the data folder named by CITYDRIVE_DATA, and only that one.
run CITYDRIVE_DATA="$work/empty" -- --headless --frames 2 2>"$work/log-override" || fail "the program did not run with CITYDRIVE_DATA"
grep -q -F "[error] data: no game.json in $work/empty; set CITYDRIVE_DATA" "$work/log-override" ||
  fail "CITYDRIVE_DATA was not followed: $(cat "$work/log-override")"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop entry is not valid"
else
  echo "skipped: desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream" ||
    fail "the metainfo is not valid: $(cat "$work/appstream")"
else
  echo "skipped: appstreamcli is not installed"
fi
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/citydrive.6" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "the man page has warnings: $warnings"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "installed, moved and started with the source tree out of reach: all checks passed"
