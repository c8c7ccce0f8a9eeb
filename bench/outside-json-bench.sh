#!/usr/bin/env bash
# Builds and runs the wide outside-JSON benchmark: a 3 MB object of 256,000
# members (and a 32 MB one) through the argument reader and the chat
# service's error-detail reader, beside a parse of the same text that keeps
# no member order. Prints figures and ratios; it is not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target quillpad_outside_json_bench -j"$(nproc)" >/dev/null
echo "load average: $(cat /proc/loadavg)"
"$build_dir/src/ai/quillpad_outside_json_bench"
echo "load average: $(cat /proc/loadavg)"
