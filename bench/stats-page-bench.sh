#!/usr/bin/env bash
# Statistics page benchmark in the desktop window under Xvfb: with 7,100 words
# and 100,000 review logs, the statistics page's first render beside the cost
# of list_review_logs alone. Prints figures and the target; it is not a test.
#
#   ./bench/stats-page-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]
#
# Build first: (cd web && npx vite build), then the native build
# (QUILLPAD_BUILD_DIR, default build/main). The data folder is made under
# /dev/shm when it exists: writing 100,000 answers one transaction at a time
# on a disk spends minutes in fsync.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLPAD_BUILD_DIR:-$root/build/main}"
program="${1:-$build/src/shell/quillpad}"
cmd="${2:-$build/src/cmd/quillpad-cmd}"
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/stats-page-bench.mjs" "$program" "$cmd"
