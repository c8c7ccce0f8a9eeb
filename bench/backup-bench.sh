#!/usr/bin/env bash
# Builds and runs the backup benchmark: create_backup and restore_backup of a
# 50,000-word book through the dispatch, beside "VACUUM INTO" of the same
# file and the restore's SQL run straight on SQLite, in the same run. Prints
# figures, ratios and the load average; it is not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target quillpad_backup_bench -j4 >/dev/null
echo "load average: $(cat /proc/loadavg)"
"$build_dir/src/backup/quillpad_backup_bench"
echo "load average: $(cat /proc/loadavg)"
