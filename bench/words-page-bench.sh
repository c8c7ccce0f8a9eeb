#!/usr/bin/env bash
# Word book page benchmark in the desktop window under Xvfb: with 7,100 words in the book, the
# time from opening "/words" to the drawn table (first visit and later visits), from one search
# keystroke to the redrawn table, and the frame gaps while the table scrolls. Prints figures and
# the targets; it is not a test.
#
#   ./bench/words-page-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]
#
# Build first: (cd web && npx vite build), then the native build
# (QUILLPAD_BUILD_DIR, default build/main).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLPAD_BUILD_DIR:-$root/build/main}"
program="${1:-$build/src/shell/quillpad}"
cmd="${2:-$build/src/cmd/quillpad-cmd}"
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/words-page-bench.mjs" "$program" "$cmd"
