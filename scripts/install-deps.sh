#!/usr/bin/env bash
# Installs what building, running and testing Quillpad needs on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
packages=(
  build-essential cmake pkg-config git
  libsqlite3-dev nlohmann-json3-dev libgtest-dev googletest
  libwebkit2gtk-4.1-dev libbrotli-dev brotli
  libespeak-ng-dev espeak-ng libsecret-1-dev libcurl4-openssl-dev
  nodejs npm
  xvfb xauth webkit2gtk-driver chromium
  fonts-noto-cjk gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  sox dbus gnome-keyring
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
