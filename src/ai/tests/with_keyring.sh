#!/bin/sh
# Runs a command on a private session bus with a fresh gnome-keyring whose
# login keyring is created and unlocked without a prompt. Nothing of the
# user's own keyrings or session is touched.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" \
  XDG_RUNTIME_DIR="$dir/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS || true
status=0
dbus-run-session -- sh -c '
  # --unlock reads the password on standard input and creates the login
  # keyring with it when there is none; the daemon then serves the secrets.
  printf "%s" quillpad-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  gnome-keyring-daemon --start --components=secrets >/dev/null
  exec "$@"
' sh "$@" || status=$?
exit "$status"
