#!/usr/bin/env bash
# Installs what building, running and testing Quillpad needs on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
packages=(
  build-essential cmake pkg-config git
  libsqlite3-dev nlohmann-json3-dev libgtest-dev googletest
  libwebkit2gtk-4.1-dev libegl-dev libbrotli-dev brotli
  libespeak-ng-dev espeak-ng libsecret-1-dev libcurl4-openssl-dev libidn2-dev
  xvfb xauth x11-utils webkit2gtk-driver chromium xdotool
  fonts-noto-cjk gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  sox dbus gnome-keyring
)
# Node.js 18 or later with npm: Debian's own packages unless a Node.js is already there.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
# The page's test tools need Node.js 20.19 or later; Debian 12's own package is older.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Node.js $(node --version) is too old: building and testing the page needs Node.js 20.19 or later." >&2
  exit 1
fi
