#!/usr/bin/env bash
# Next-card benchmark in the desktop window under Xvfb: with 7,100 words (the word packs) in the
# book, the time from clicking "下一题" to the next card's answer line taking input, clicked at
# once and after a reading pause, with each step. Prints figures and targets; it is not a test.
#
#   ./bench/next-card-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]
#
# Build first: (cd web && npm run build), then the native build
# (QUILLPAD_BUILD_DIR, default build/main).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLPAD_BUILD_DIR:-$root/build/main}"
program="${1:-$build/src/shell/quillpad}"
cmd="${2:-$build/src/cmd/quillpad-cmd}"
# The audio back end's complaints about Xvfb's missing sound card are left out.
xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/next-card-bench.mjs" "$program" "$cmd" \
  2> >(grep -v -E '^(ALSA lib|AL lib|error: No such file|$)|D-Bus|dbus-launch' >&2)
