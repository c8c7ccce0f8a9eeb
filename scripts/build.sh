#!/usr/bin/env bash
# Builds the page, then the native program (which embeds the built page).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
(cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error && npm run build)
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
