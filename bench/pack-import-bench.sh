#!/usr/bin/env bash
# Word-pack import benchmark in the desktop window under Xvfb: the gaokao pack
# (3,671 words) imported from its dialog into the seed book, from the click on
# "确认导入" to the count on the card, beside `import_words` of the same words
# alone through quillpad-cmd. Prints figures and the target; it is not a test.
#
#   ./bench/pack-import-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]
#
# Build first: (cd web && npm run build), then the native build
# (QUILLPAD_BUILD_DIR, default build/main).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLPAD_BUILD_DIR:-$root/build/main}"
program="${1:-$build/src/shell/quillpad}"
cmd="${2:-$build/src/cmd/quillpad-cmd}"
exec xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/pack-import-bench.mjs" "$program" "$cmd"
