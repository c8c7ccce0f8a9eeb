#!/usr/bin/env bash
# Builds and runs the list_words benchmark: list_words beside a raw SQLite
# scan of the same rows for 3,700, 7,100 and 50,000 words. Prints figures and
# ratios; it is not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target quillpad_list_words_bench -j"$(nproc)" >/dev/null
exec "$build_dir/src/store/quillpad_list_words_bench"
