#!/usr/bin/env bash
# Next-card benchmark in the desktop window under Xvfb: with 7,100 words in the
# book, the median time from clicking "下一题" to the next card's answer line
# taking input, over 50 cards. Prints figures and the target; it is not a test.
#
#   ./bench/next-card-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]
#
# Build first: (cd web && npx vite build), then the native build
# (QUILLPAD_BUILD_DIR, default build/main).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLPAD_BUILD_DIR:-$root/build/main}"
program="${1:-$build/src/shell/quillpad}"
cmd="${2:-$build/src/cmd/quillpad-cmd}"
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/next-card-bench.mjs" "$program" "$cmd"
