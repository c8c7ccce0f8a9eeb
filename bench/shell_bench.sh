#!/usr/bin/env bash
# Builds the minimal WebKitGTK yardstick and runs the desktop benchmark under
# Xvfb. Prints figures and ratios; it is not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-${QUILLPAD_BUILD_DIR:-$root/build/main}/src/shell/quillpad}"
out="$root/bench/out"
mkdir -p "$out"
c++ -std=c++20 -O2 -I "$root/src" -o "$out/minimal_webkit" "$root/bench/minimal_webkit.cpp" \
  "$root/src/platform/gl_devices.cpp" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0 egl)
# The audio back end's complaints about Xvfb's missing sound card are left out.
xvfb-run -a -s "-screen 0 1920x1080x24" node "$root/bench/shell_bench.mjs" "$program" "$out/minimal_webkit" \
  2> >(grep -v -E '^(ALSA lib|AL lib|error: No such file|$)|D-Bus|dbus-launch|^\*\* \(WebKit' >&2)
