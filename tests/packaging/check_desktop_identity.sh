#!/usr/bin/env bash
# Starts the real game on an X server and on a Wayland compositor and checks
# that a desktop would file its window under the game's desktop entry: the X11
# window class is the entry's StartupWMClass, the Wayland app id the entry's
# own name. Both servers run headless and private to this test.
# Usage: check_desktop_identity.sh GAME DESKTOP-FILE
set -euo pipefail
game=$1
desktop=$2
. "$(dirname "$0")/../../scripts/desktop.sh"
scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
  stop_desktops
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each run of the game gets its own runtime folder, so its single-instance
# lock never meets a game the user is playing.
runtime() {
  local dir
  dir=$(mktemp -d -p "$scratch")
  chmod 700 "$dir"
  echo "$dir"
}
export ASAN_OPTIONS=detect_leaks=0

app_id=$(basename "$desktop" .desktop)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$wm_class" ] || fail "$desktop has no StartupWMClass"

# X11: the class is the second string of WM_CLASS, on an X server of the
# test's own, on a display it picks itself, so no other server can be met
# there.
start_x_server "$scratch" 1024x768 || fail "no X server could be started"
display=$DISPLAY
DISPLAY=$display XDG_RUNTIME_DIR=$(runtime) QT_QPA_PLATFORM=xcb "$game" >"$scratch/x11.log" 2>&1 &
pids+=($!)
seen=
for _ in $(seq 600); do
  window=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null | awk '/"Zelmora": \("/ {print $1; exit}')
  if [ -n "$window" ]; then
    seen=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
    break
  fi
  sleep 0.05
done
[ -n "$seen" ] || fail "no game window appeared on $display: $(cat "$scratch/x11.log")"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$seen")
[ "$class" = "$wm_class" ] || fail "the window's class is \"$class\" ($seen), the desktop entry says StartupWMClass=$wm_class"

# Wayland: the app id the game gives its window, as the compositor receives it.
# libwayland logs an object as interface@id up to 1.22, interface#id from 1.23.
start_weston "$scratch" || fail "weston did not start"
wl_runtime=$(runtime)
: >"$scratch/wayland.log"
XDG_RUNTIME_DIR=$wl_runtime WAYLAND_DISPLAY=$WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$game" >"$scratch/wayland.log" 2>&1 &
pids+=($!)
id=
for _ in $(seq 600); do
  id=$(sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$scratch/wayland.log" | head -n 1)
  [ -n "$id" ] && break
  sleep 0.05
done
[ -n "$id" ] || fail "the game set no app id on Wayland: $(grep -v "^\[" "$scratch/wayland.log" | head -n 20; tail -n 5 "$DESKTOP_DIR/weston.log")"
[ "$id" = "$app_id" ] || fail "the Wayland app id is \"$id\", the desktop entry is $app_id.desktop"

echo "X11 class $class and Wayland app id $id match $app_id.desktop"
