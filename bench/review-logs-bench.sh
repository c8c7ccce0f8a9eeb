#!/usr/bin/env bash
# Builds and runs the list_review_logs benchmark: the command over 100,000
# logs beside a raw SQLite scan of the same rows into JSON text, measured in
# the same run. Prints figures, the ratio and the load average; it is not a
# test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target quillpad_review_logs_bench -j"$(nproc)" >/dev/null
"$build_dir/src/review/quillpad_review_logs_bench"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
