#!/usr/bin/env bash
# Makes the ambient loops under web/public/ambient/ from synthesised noise,
# tones and random impulse trains with sox (and awk for the impulse trains).
# Running it again gives the same bytes: sox runs in repeatable mode (-R), the
# impulse trains come from a fixed-seed generator in integer arithmetic, and the
# Vorbis encoder is deterministic.
#
#   scripts/make-ambient.sh [output folder]
#
# Every loop is Ogg Vorbis, stereo, 44,100 Hz, quality 0, and loops seamlessly:
# its last seconds are cross-faded into its start. The two channels differ a
# little, which sounds wider than one channel twice: each channel of a noise
# gets noise of its own, the reverberation spreads both ways, every click lands
# somewhere between left and right, and each bird and cricket has its own place.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/web/public/ambient}"
command -v sox >/dev/null || {
  echo "sox is needed (Debian package sox)" >&2
  exit 1
}
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rate=44100
channels=2
# Seconds of each loop's end that are cross-faded into its start.
xfade=3
# Intermediate files are 32-bit float so that mixing never clips or dithers.
F=(-e floating-point -b 32 -c "$channels" -r "$rate")

# gen NAME SECONDS "GENERATOR" EFFECTS...: one synthesised part, 12 dB below
# full scale before the effects so that no filter clips, then brought to a
# peak of -1 dB so that the mixing volumes alone set the balance. A noise
# generator fills each channel with noise of its own; a tone is the same in
# both, so a "remix 1vL 2vR" among the effects gives it its place.
gen() {
  local name="$1" secs="$2" generator="$3"
  shift 3
  # shellcheck disable=SC2086 # the generator is several words on purpose
  sox -R -D -r "$rate" -c "$channels" -n "${F[@]}" "$work/$name.wav" synth "$secs" $generator \
    gain -12 "$@" gain -n -1
}

# impulses NAME SECONDS PER-SECOND SEED EFFECTS...: single-sample clicks at
# random moments (about PER-SECOND of them each second) of random strength
# between 0.2 and 1, each at a random place between 20 % and 80 % of the way
# from left to right (equal power), then the effects, which give each click its
# sound.
# The generator is the Lehmer "minimal standard" one (16807, 2^31 - 1), exact
# in any awk's double arithmetic, so every awk gives the same train.
impulses() {
  local name="$1" secs="$2" density="$3" seed="$4"
  shift 4
  awk -v rate="$rate" -v secs="$secs" -v density="$density" -v seed="$seed" 'BEGIN {
    m = 2147483647; x = seed; n = rate * secs; p = density / rate
    printf "; Sample Rate %d\n; Channels 2\n", rate
    for (i = 0; i < n; i++) {
      x = (x * 16807) % m; l = 0; r = 0
      if (x / m < p) {
        x = (x * 16807) % m; v = 0.2 + 0.8 * x / m
        x = (x * 16807) % m; q = 0.2 + 0.6 * x / m
        l = v * sqrt(1 - q); r = v * sqrt(q)
      }
      printf "%d %g %g\n", i, l, r
    }
  }' >"$work/$name.dat"
  sox -R -D "$work/$name.dat" "${F[@]}" "$work/$name.wav" gain -12 "$@" gain -n -1
}

# loop NAME SECONDS INPUTS...: mixes the inputs (each given as "VOLUME PART",
# all at least SECONDS + xfade long), turns the mix into a seamless loop of
# SECONDS and writes the shipped Ogg Vorbis file.
loop() {
  local name="$1" secs="$2"
  shift 2
  local mix=()
  while [ "$#" -gt 0 ]; do
    # Scaled so that no sum of the parts clips; the loop is normalised after.
    mix+=(-v "$(awk -v v="$1" 'BEGIN { printf "%.4f", v * 0.3 }')" "$work/$2.wav")
    shift 2
  done
  local full="$work/$name.full.wav"
  if [ "${#mix[@]}" -gt 3 ]; then
    sox -R -D -m "${mix[@]}" "${F[@]}" "$full"
  else
    sox -R -D "${mix[@]}" "${F[@]}" "$full"
  fi
  # Equal-power cross-fade (quarter-sine fades suit uncorrelated noise): the
  # part after the loop's end fades out while the loop's start fades in.
  sox -R -D "$full" "${F[@]}" "$work/$name.head.wav" trim 0 "$xfade" fade q "$xfade"
  sox -R -D "$full" "${F[@]}" "$work/$name.tail.wav" trim "$secs" "$xfade" fade q 0 "$xfade" "$xfade"
  sox -R -D "$full" "${F[@]}" "$work/$name.body.wav" trim "$xfade" "$((secs - xfade))"
  sox -R -D -m -v 1 "$work/$name.head.wav" -v 1 "$work/$name.tail.wav" "${F[@]}" "$work/$name.seam.wav"
  sox -R -D "$work/$name.seam.wav" "$work/$name.body.wav" "${F[@]}" "$work/$name.loop.wav" gain -n -3
  sox -R -D "$work/$name.loop.wav" -C 0 \
    --comment "Quillpad ambient loop, synthesised with SoX; CC0 1.0" "$out/$name.ogg"
}

# Rain: a steady hiss of falling drops, a low rumble, and close drops that tick
# on leaves and sills.
s=$((125 + xfade))
gen rain.hiss "$s" "pinknoise" highpass 500 lowpass 7000 tremolo 0.07 20
gen rain.rumble "$s" "brownnoise" lowpass 350 tremolo 0.05 30
impulses rain.drops "$s" 45 101 bandpass 2600 1.5o highpass 900 reverb 30 50 40
impulses rain.near "$s" 6 202 bandpass 1400 6q reverb 20
loop rain 125 0.9 rain.hiss 0.6 rain.rumble 0.5 rain.drops 0.35 rain.near

# Coffee shop: the murmur of voices (band-limited noise in a syllable rhythm),
# the room, and now and then a cup or spoon that rings.
s=$((17 + xfade))
gen cafe.voices "$s" "brownnoise" highpass 250 lowpass 1800 tremolo 4.3 45 tremolo 0.31 35 reverb 60
gen cafe.voices2 "$s" "pinknoise" highpass 300 lowpass 2200 tremolo 5.7 40 tremolo 0.23 40 reverb 70
gen cafe.room "$s" "brownnoise" lowpass 500
impulses cafe.cups "$s" 0.5 303 bandpass 3100 40q bandpass 3100 40q reverb 40
impulses cafe.spoons "$s" 0.35 404 bandpass 5200 50q bandpass 5200 50q reverb 30
loop coffee-shop 17 0.8 cafe.voices 0.6 cafe.voices2 0.5 cafe.room \
  0.5 cafe.cups 0.35 cafe.spoons

# Fireplace: the low roar of the flames, dense small crackles and a few pops.
s=$((26 + xfade))
gen fire.roar "$s" "brownnoise" lowpass 450 tremolo 0.4 40 tremolo 0.13 30
impulses fire.crackle "$s" 14 505 highpass 1200 lowpass 6000 reverb 15
impulses fire.pops "$s" 1.2 606 bandpass 700 3q reverb 25
loop fireplace 26 1.0 fire.roar 0.7 fire.crackle 0.6 fire.pops

# Birds: a soft breeze and three birds, each repeating its own call with its
# own period, so the calls line up differently through the whole loop.
s=$((130 + xfade))
gen birds.breeze "$s" "pinknoise" highpass 200 lowpass 1500 tremolo 0.09 50
# call NAME PERIOD-SECONDS OFFSET-SECONDS "LEFT RIGHT" NOTE...: one bird, at
# the place the two channel gains give it; each NOTE is "seconds sine-sweep" or
# "seconds rest".
call() {
  local name="$1" period="$2" offset="$3" place
  read -r -a place <<<"$4"
  shift 4
  local notes=() i=0 note
  for note in "$@"; do
    i=$((i + 1))
    # shellcheck disable=SC2086 # a note is "seconds generator" on purpose
    set -- $note
    if [ "$2" = rest ]; then
      sox -R -D -r "$rate" -c "$channels" -n "${F[@]}" "$work/$name.n$i.wav" trim 0 "$1"
    else
      sox -R -D -r "$rate" -c "$channels" -n "${F[@]}" "$work/$name.n$i.wav" synth "$1" sine "$2" \
        gain -12 fade q 0.008 "$1" 0.02
    fi
    notes+=("$work/$name.n$i.wav")
  done
  sox -R -D "${notes[@]}" "${F[@]}" "$work/$name.phrase.wav" pad 0 "$period"
  sox -R -D "$work/$name.phrase.wav" "${F[@]}" "$work/$name.wav" \
    trim 0 "$period" pad "$offset" repeat 40 remix "1v${place[0]}" "2v${place[1]}" \
    reverb 40 50 60 trim 0 "$s"
}
call birds.a 7.3 0.5 "1 0.6" "0.07 3400-4600" "0.05 rest" "0.07 3400-4600" "0.05 rest" "0.16 4800-3600"
call birds.b 11.9 3.2 "0.55 1" "0.04 5200-4200" "0.03 rest" "0.04 5200-4200" "0.03 rest" \
  "0.04 5200-4200" "0.03 rest" "0.04 5200-4200" "0.1 rest" "0.25 3000-3300"
call birds.c 17.3 8.1 "1 1" "0.3 2600-2900" "0.15 rest" "0.22 2900-2500"
loop birds 130 0.7 birds.breeze 0.5 birds.a 0.4 birds.b 0.45 birds.c

# Summer night: three crickets (fast pulses of a high tone, grouped into
# chirps) over the faint hush of the night.
s=$((49 + xfade))
gen night.hush "$s" "brownnoise" lowpass 600 tremolo 0.05 30
gen night.c1 "$s" "sine 4400" remix 1v1 2v0.6 tremolo 31 100 tremolo 2.7 100 reverb 30
gen night.c2 "$s" "sine 4750" remix 1v0.6 2v1 tremolo 37 100 tremolo 1.9 100 reverb 50
gen night.c3 "$s" "sine 4100" tremolo 27 100 tremolo 0.8 100 reverb 70
loop summer-night 49 0.7 night.hush 0.5 night.c1 0.3 night.c2 0.2 night.c3

# Wind: slow gusts of low noise with a faint whistle in the gaps.
s=$((15 + xfade))
gen wind.gust "$s" "pinknoise" lowpass 900 tremolo 0.17 70
gen wind.low "$s" "brownnoise" lowpass 300 tremolo 0.11 50
gen wind.whistle "$s" "whitenoise" bandpass 1100 12q bandpass 1100 12q tremolo 0.23 80
loop wind 15 1.0 wind.gust 0.7 wind.low 0.4 wind.whistle
