#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite:
# native unit and command tests (CTest), page checks (types, lint, format,
# Vitest) and the end-to-end runs in the browser.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
export QUILLPAD_BUILD_DIR="$build_dir"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd "$build_dir" && ctest --output-on-failure -j"$(nproc)")
(cd "$root/web" && npm run check && npm run e2e)
