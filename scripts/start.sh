#!/usr/bin/env bash
# Installs what is missing, builds, and opens Quillpad on the learner's data folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QUILLPAD_BUILD_DIR:-$root/build/main}"
export QUILLPAD_BUILD_DIR="$build_dir"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -x "$build_dir/src/shell/quillpad" ]; then
  exec "$build_dir/src/shell/quillpad" "$@"
fi
echo "Built. The desktop window is not part of this build yet; the headless runner is $build_dir/src/cmd/quillpad-cmd."
