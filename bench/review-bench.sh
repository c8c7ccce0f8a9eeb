#!/usr/bin/env bash
# Builds and runs the submit_review benchmark: the command per answer beside
# a raw SQLite transaction of the same shape, measured in the same run.
# Prints figures and the ratio; it is not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target quillpad_review_bench -j"$(nproc)" >/dev/null
exec "$build_dir/src/review/quillpad_review_bench"
