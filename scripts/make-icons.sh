#!/usr/bin/env bash
# Draws the page's icons under web/public/icons/ from scripts/quillpad-icon.svg:
# icon-192.png and icon-512.png for the web manifest (and the window), and the
# 180-pixel apple-touch-icon.png. Each is a square RGBA PNG. The PNGs are kept
# in the repository, so building never needs this script; run it after
# changing the drawing.
#
#   scripts/make-icons.sh [output folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/web/public/icons}"
command -v rsvg-convert >/dev/null || {
  echo "rsvg-convert is needed (Debian package librsvg2-bin)" >&2
  exit 1
}
mkdir -p "$out"
draw() {
  rsvg-convert --width "$1" --height "$1" --format png "$root/scripts/quillpad-icon.svg" --output "$out/$2"
}
draw 192 icon-192.png
draw 512 icon-512.png
draw 180 apple-touch-icon.png
