#!/usr/bin/env bash
# Makes the spoken radio calls under data/sounds/ (WAV, 16-bit mono, 22050 Hz). A development
# tool: the files are committed, and the game and its build never run this. It needs espeak-ng
# and sox (apt install espeak-ng sox); the game adds the key-up burst and the closing beep of
# the radio itself (content/sounds.cpp), so the files hold the voice only.
#
#   tools/make_sounds.sh            # writes data/sounds/*.wav
#   tools/make_sounds.sh OUT_DIR    # writes elsewhere, to compare
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/data/sounds}
for tool in espeak-ng sox soxi; do
  command -v "$tool" >/dev/null || { echo "make_sounds: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# clip name | words | voice | words per minute | pitch (0-99)
lines=(
  "HeavyFire|Taking heavy fire!|en-us|185|38"
  "NeedTransport|We need transport!|en-us|180|42"
  "transportIsInway|Transport is on the way.|en-gb|185|45"
  "persuitOfsuspect|In pursuit of suspect.|en-us|185|36"
)

for line in "${lines[@]}"; do
  IFS='|' read -r name words voice speed pitch <<<"$line"
  espeak-ng -v "$voice" -s "$speed" -p "$pitch" -w "$work/$name-raw.wav" "$words"
  # A two-way radio: trimmed, band-limited to the telephone band, squashed and driven hard.
  sox -R "$work/$name-raw.wav" -r 22050 -c 1 "$work/$name-voice.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse gain -10 \
    highpass 320 highpass 320 lowpass 3000 lowpass 3000 \
    compand 0.005,0.15 -60,-60,-35,-15,0,-6 -4 overdrive 14 10 gain -6 \
    equalizer 1800 1.2q 4 gain -n -1
  seconds=$(soxi -D "$work/$name-voice.wav")
  # Hiss under the voice, as the carrier of a real radio has.
  sox -R -n -r 22050 -c 1 "$work/$name-hiss.wav" synth "$seconds" whitenoise vol 0.05 highpass 1500 lowpass 4500
  sox -R -m "$work/$name-voice.wav" "$work/$name-hiss.wav" -b 16 -e signed-integer "$out/$name.wav" \
    gain -n -1 fade t 0.005 0 0.02
  printf '%-20s %6s s %7s bytes\n' "$name" "$(soxi -D "$out/$name.wav")" "$(stat -c %s "$out/$name.wav")"
done
