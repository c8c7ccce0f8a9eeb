#!/usr/bin/env bash
# Builds and runs the import_words benchmark: 3,700 and 50,000 words through
# the dispatch beside parsing the same text plus a raw SQLite merge of the
# same rows, measured in the same run. Prints figures and ratios; it is not a
# test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target quillpad_import_bench -j"$(nproc)" >/dev/null
exec "$build_dir/src/wordbook/quillpad_import_bench"
