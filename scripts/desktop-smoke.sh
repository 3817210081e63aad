#!/usr/bin/env bash
# Starts each desktop in turn (all, or those named), checks that a client can
# reach it, takes a picture of it with a window of the game on it, and stops
# it again, timing each; the pictures and logs go to the folder given.
# Usage: scripts/desktop-smoke.sh OUT [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/desktop.sh

out=${1:?usage: scripts/desktop-smoke.sh OUT [NAME...]}
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)
names=("$@")
[ ${#names[@]} -gt 0 ] || mapfile -t names < <(desktop_names)
game=${ZELMORA_SMOKE_PROGRAM:-build/debug/forms/zelmora}
scratch=$(mktemp -d)
game_pid=
trap '[ -z "$game_pid" ] || kill "$game_pid" 2>/dev/null; stop_desktops; rm -rf "$scratch"' EXIT

# How many pixels two pictures of the same size differ in. ImageMagick 7
# follows the count with its normalised value in brackets: "0 (0)".
different() {
  compare -metric AE "$1" "$2" null: 2>&1 | sed 's/ (.*)$//' || true
}

failed=0
for name in "${names[@]}"; do
  if reason=$(desktop_missing "$name"); then
    echo "SKIP $name: $reason"
    continue
  fi
  begun=$EPOCHREALTIME
  if ! start_desktop "$name" "$scratch" 2>"$out/$name.start.log"; then
    echo "FAIL $name: did not start (see $out/$name.start.log)"
    failed=1
    stop_desktops
    continue
  fi
  check=ok
  if [ -n "${DISPLAY:-}" ] && ! xdpyinfo >/dev/null 2>&1; then check="no X display at $DISPLAY"; fi
  if [ -n "${WAYLAND_DISPLAY:-}" ] && ! wayland-info >"$out/$name.wayland-info.txt" 2>&1; then
    check="wayland-info could not connect to $WAYLAND_DISPLAY"
  fi
  shot=none
  if desktop_screenshot "$out/$name.empty.png" 2>"$out/$name.shot.log"; then shot=empty; fi
  if [ -x "$game" ]; then
    platform=wayland
    [ -n "${WAYLAND_DISPLAY:-}" ] || platform=xcb
    # WAYLAND_DEBUG shows when the window has its first picture (libwayland
    # writes wl_surface@ID up to 1.22, wl_surface#ID from 1.23); on X11 the
    # window is seen once it is mapped.
    HOME=$scratch QT_QPA_PLATFORM=$platform WAYLAND_DEBUG=client "$game" >"$out/$name.game.log" 2>&1 &
    game_pid=$!
    if [ "$platform" = wayland ]; then
      desktop_wait 150 grep -q -- '-> wl_surface[@#][0-9]*\.attach' "$out/$name.game.log" || check="the game drew nothing"
    else
      desktop_wait 150 xdotool search --onlyvisible --name '^Zelmora$' || check="the game showed no window"
    fi
  fi
  if [ "$shot" = empty ]; then
    # Desktops fade new windows in, and the game's title moves: the picture
    # is the second in a row that shows more than the empty desktop.
    shown=0
    for try in $(seq 20); do
      desktop_screenshot "$out/$name.png" 2>>"$out/$name.shot.log" || break
      if [ "$(different "$out/$name.png" "$out/$name.empty.png")" != 0 ]; then
        shown=$((shown + 1))
        [ $shown -lt 2 ] || break
      fi
    done
    shot="$out/$name.png (try $try)"
  else
    shot="none ($(tail -n 1 "$out/$name.shot.log"))"
  fi
  if [ -n "$game_pid" ]; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=
  fi
  cp -r "$DESKTOP_DIR" "$out/$name.logs" 2>/dev/null || true
  started=$DESKTOP_STARTED_IN
  stop_desktops
  total=$(awk -v a="$begun" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  [ "$check" = ok ] || failed=1
  echo "$([ "$check" = ok ] && echo PASS || echo FAIL) $name: started in ${started}s, all ${total}s; check $check; picture $shot"
done
exit $failed
