#!/usr/bin/env bash
# Makes the typewriter sound effects under web/public/audio/ from synthesised
# tones and noise with sox. Running it again gives the same bytes: sox runs in
# repeatable mode (-R, fixed noise seed) and without dither (-D).
#
#   scripts/make-sounds.sh [output folder]
#
# Every file is mono 16-bit PCM WAV: the key clicks, backspace, submit, correct
# and wrong sounds at 44,100 Hz, the two page turns at 48,000 Hz.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/web/public/audio}"
command -v sox >/dev/null || {
  echo "sox is needed (Debian package sox)" >&2
  exit 1
}
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Intermediate parts are 32-bit float so that mixing never clips or dithers.
F=(-e floating-point -b 32 -c 1)

# part NAME RATE SECONDS "GENERATOR" EFFECTS...: one synthesised mono part,
# 12 dB below full scale before the effects so that no filter clips.
part() {
  local name="$1" rate="$2" secs="$3" gen="$4"
  shift 4
  # shellcheck disable=SC2086 # the generator is several words on purpose
  sox -R -D -r "$rate" -c 1 -n "${F[@]}" -r "$rate" "$work/$name.wav" \
    synth "$secs" $gen gain -12 "$@"
}

# struck NAME RATE SECONDS "GENERATOR" EFFECTS...: a part that dies away like
# a struck object: three linear fades over its length multiply to (1-t)^3.
struck() {
  local secs="$3"
  part "$1" "$2" "$secs" "$4" fade t 0 "$secs" "$secs" fade t 0 "$secs" "$secs" \
    fade t 0 "$secs" "$secs" "${@:5}"
}

# seconds MILLISECONDS: the same length written in seconds.
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# finish NAME RATE MILLISECONDS PEAK-DB INPUTS...: mixes the inputs (each given
# as "-v VOLUME FILE"), cuts or pads to the exact length, normalises to the
# peak and writes the shipped 16-bit file.
finish() {
  local name="$1" rate="$2" ms="$3" peak="$4"
  shift 4
  local samples=$((rate * ms / 1000))
  local mix=("$@")
  if [ "${#mix[@]}" -gt 3 ]; then
    sox -R -D -m "${mix[@]}" "${F[@]}" "$work/$name.mix.wav"
  else
    sox -R -D "${mix[@]}" "${F[@]}" "$work/$name.mix.wav"
  fi
  sox -R -D "$work/$name.mix.wav" "${F[@]}" "$work/$name.pad.wav" pad 0 "$(seconds "$ms")"
  sox -R -D "$work/$name.pad.wav" -b 16 -e signed-integer -c 1 -r "$rate" "$out/$name.wav" \
    trim 0s "${samples}s" fade t 0 "${samples}s" 0.004 gain -n "$peak"
}

# key NAME MILLISECONDS CLICK-HZ BODY-HZ: one key strike: the type bar's sharp
# click (band-limited noise), a short metallic ping and the low body of the
# machine.
key() {
  local name="$1" ms="$2" click="$3" body="$4"
  local secs
  secs="$(seconds "$ms")"
  struck "$name.click" 44100 0.018 "whitenoise" highpass 1800 lowpass "$click"
  struck "$name.ping" 44100 0.040 "sine $((click / 2))"
  struck "$name.body" 44100 "$secs" "sine $body" lowpass 600 fade t 0.002
  finish "$name" 44100 "$ms" -3 \
    -v 1.0 "$work/$name.click.wav" -v 0.25 "$work/$name.ping.wav" -v 0.55 "$work/$name.body.wav"
}

key key-01 85 6200 190
key key-02 100 5200 160
key key-03 75 7000 220

# Backspace: a duller strike and the carriage's short step back.
struck bs.click 44100 0.020 "whitenoise" highpass 900 lowpass 3800
struck bs.step 44100 0.016 "whitenoise" highpass 1400 lowpass 5000 pad 0.055
struck bs.body 44100 0.120 "sine 120" lowpass 500 fade t 0.003
finish backspace 44100 120 -3 \
  -v 1.0 "$work/bs.click.wav" -v 0.5 "$work/bs.step.wav" -v 0.6 "$work/bs.body.wav"

# Submit: the return lever's heavy clunk followed by the ratchet of the line feed.
struck sub.clunk 44100 0.030 "brownnoise" lowpass 2500
struck sub.body 44100 0.200 "sine 95" lowpass 400 fade t 0.003
struck sub.tick1 44100 0.010 "whitenoise" highpass 2500 pad 0.070
struck sub.tick2 44100 0.010 "whitenoise" highpass 2800 pad 0.105
struck sub.tick3 44100 0.010 "whitenoise" highpass 3100 pad 0.140
finish submit 44100 200 -3 \
  -v 1.0 "$work/sub.clunk.wav" -v 0.8 "$work/sub.body.wav" \
  -v 0.35 "$work/sub.tick1.wav" -v 0.3 "$work/sub.tick2.wav" -v 0.25 "$work/sub.tick3.wav"

# Correct: the end-of-line bell, a struck bell with inharmonic partials.
struck bell.f1 44100 0.500 "sine 1760" fade t 0.002
struck bell.f2 44100 0.300 "sine 4224" fade t 0.001
struck bell.f3 44100 0.150 "sine 6160" fade t 0.001
struck bell.tap 44100 0.008 "whitenoise" highpass 3000
finish correct 44100 500 -4 \
  -v 1.0 "$work/bell.f1.wav" -v 0.35 "$work/bell.f2.wav" -v 0.15 "$work/bell.f3.wav" \
  -v 0.2 "$work/bell.tap.wav"

# Wrong: a low, falling two-tone buzz.
part wrong.a 44100 0.200 "square 170-140" lowpass 900 fade t 0.004 0.200 0.080
part wrong.b 44100 0.300 "square 130-105" lowpass 800 fade t 0.004 0.300 0.160 pad 0.060
finish wrong 44100 360 -5 \
  -v 0.8 "$work/wrong.a.wav" -v 0.6 "$work/wrong.b.wav"

# Page turn: paper noise that swells, rustles and settles; lows removed.
part page.rustle 48000 0.600 "pinknoise" highpass 300 lowpass 3500 tremolo 23 45 fade q 0.25 0.600 0.22
part page.swish 48000 0.600 "whitenoise" highpass 1500 lowpass 6000 fade q 0.36 0.600 0.18
part page.flap 48000 0.600 "brownnoise" highpass 150 lowpass 900 fade h 0.3 0.600 0.25
finish page-turn 48000 600 -3 \
  -v 1.0 "$work/page.rustle.wav" -v 0.25 "$work/page.swish.wav" -v 0.6 "$work/page.flap.wav"

# Page turn back: the same paper, slower (600 ms become 638 ms) and quieter.
sox -R -D "$out/page-turn.wav" "${F[@]}" -r 48000 "$work/page-back.slow.wav" speed 0.9404 rate -v 48000
finish page-turn-back 48000 638 -7 -v 1.0 "$work/page-back.slow.wav"
