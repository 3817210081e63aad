# Shared by the measuring scripts: the release build with the yardsticks and
# the watcher, and a desktop-like session to run them in: an Xvfb display, a
# D-Bus session bus, the accessibility bus and a fresh runtime folder on tmpfs
# for every run.

. scripts/common.sh
. scripts/desktop.sh

bench_build() {
  ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_BENCH_PACKAGES[@]}"
  cmake --preset release -DZELMORA_BENCH=ON -DZELMORA_TESTS=OFF >/dev/null
  cmake --build --preset release -j "$(jobs_count)" --target zelmora bare_window bare_button ticker linked_only \
    first_paint wayland_first_paint core_bench >/dev/null
  GAME=$PWD/build/release/forms/zelmora
  BARE=$PWD/build/release/bench/bare_window
  TICKER=$PWD/build/release/bench/ticker
  LINKED=$PWD/build/release/bench/linked_only
  WATCH=$PWD/build/release/bench/first_paint
  WAYLAND_WATCH=$PWD/build/release/bench/wayland_first_paint
  BUTTON=$PWD/build/release/bench/bare_button
}

# Runs the calling script again inside its own D-Bus session bus (ended with
# the script), then gives it an X display and the accessibility bus, started
# the way a desktop session starts them. No window manager runs: the watcher
# sees the program's own window being mapped, and every program is timed the
# same way. Call with the script's arguments.
bench_session() {
  if [ -z "${ZELMORA_BENCH_IN_SESSION:-}" ]; then
    # An unprivileged bus cannot raise its file limit, and says so each time.
    exec 2> >(grep -v --line-buffered 'Failed to set fd limit' >&2)
    # The scripts run from the top of the tree, whatever folder they were
    # started from.
    exec env ZELMORA_BENCH_IN_SESSION=1 dbus-run-session -- bash "bench/${0##*/}" "$@"
  fi
  BENCH_TMP=$(bench_tmpfs_folder)
  trap bench_end_session EXIT
  start_x_server "$BENCH_TMP" 1024x768 || exit 1
  local _
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  BENCH_ATSPI=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.05
  done
  # What a user may have set for Qt would change what is measured.
  unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_XCB_NO_MITSHM QT_SCALE_FACTOR QT_FONT_DPI
  export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
}

bench_end_session() {
  [ -n "${BENCH_ATSPI:-}" ] && kill "$BENCH_ATSPI" 2>/dev/null
  stop_desktops
  [ -n "${BENCH_TMP:-}" ] && rm -rf "$BENCH_TMP"
  wait 2>/dev/null
  return 0
}

# A private folder on a memory file system, where the single-instance lock
# costs no disk journal: the user's runtime folder's file system if it is
# tmpfs (as on a desktop), else /dev/shm.
bench_tmpfs_folder() {
  local base
  for base in "${XDG_RUNTIME_DIR:-}" /dev/shm; do
    if [ -n "$base" ] && [ -d "$base" ] && [ -w "$base" ] && [ "$(stat -f -c %T "$base")" = tmpfs ]; then
      mktemp -d -p "$base" zelmora-bench.XXXXXX
      return
    fi
  done
  echo "No tmpfs folder found (neither \$XDG_RUNTIME_DIR nor /dev/shm)" >&2
  exit 1
}

# bench_env SESSION: the environment of one program in the given session.
# "plain" is a desktop without a platform theme; "gnome" is a GNOME desktop,
# where Qt loads the GTK platform theme if it is installed.
bench_env() {
  case $1 in
    plain) echo "-u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION" ;;
    gnome) echo "XDG_CURRENT_DESKTOP=GNOME DESKTOP_SESSION=gnome" ;;
    *) echo "unknown session $1" >&2; exit 1 ;;
  esac
}

# bench_watch SESSION [WATCHER OPTIONS] PROGRAM...: runs the program under the
# watcher with a fresh runtime folder; prints "MAP_US PAINT_US HWM_KB PID".
bench_watch() {
  local session=$1
  shift
  local runtime status=0
  runtime=$(mktemp -d -p "$BENCH_TMP")
  # shellcheck disable=SC2046
  env $(bench_env "$session") XDG_RUNTIME_DIR="$runtime" "$WATCH" --quiet "$@" || status=$?
  rm -rf "$runtime"
  return $status
}

median() {
  sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'
}
