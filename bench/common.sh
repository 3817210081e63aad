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

# The scheduler's own account of a process's processor time, in ns, summed
# over its threads.
bench_cpu_ns() {
  cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d\n", s}'
}

# bench_clicks CLICKS GAME BUTTON [PROFILE]: a click, side by side with the
# bare button, in the plain session. The game's board and the button, both
# running, are clicked through the X server (xdotool) CLICKS times each, 20 a
# second, the pointer kept still over each in turn; each one's processor time
# over its clicks, less its idle rate over as long a stretch, divided by the
# clicks, is its cost of a click: set in CLICK_GAME_US and CLICK_BUTTON_US.
# With PROFILE the game runs under callgrind instead, counting only while it
# is clicked, and PROFILE gets the profile.
bench_clicks() {
  local clicks=$1 game=$2 button_program=$3 profile=${4:-}
  local clicked_game clicked_button window board board_menu button
  if [ -n "$profile" ]; then
    _bench_start_clicked valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$profile" "$game"
  else
    _bench_start_clicked "$game"
  fi
  clicked_game=$CLICKED_PID
  _bench_start_clicked "$button_program"
  clicked_button=$CLICKED_PID
  # The title window's client area is 98 px high and the game window's 250 px:
  # the rest above is the menu bar. Its start button opens the game window.
  window=$(_bench_window_of "$clicked_game" Zelmora 271)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  _bench_click_in "$window" 72 $((HEIGHT - 98 + 76))
  # The stage information comes over it, 212 px wide; its OK button closes it.
  _bench_click_in "$(_bench_window_of "$clicked_game" '.*' 212)" 108 156
  board=$(_bench_window_of "$clicked_game" Zelmora 207)
  eval "$(xdotool getwindowgeometry --shell "$board")"
  board_menu=$((HEIGHT - 250))
  button=$(_bench_window_of "$clicked_button" BareButton)
  xdotool windowmove "$button" 0 0
  sleep 1
  if [ -n "$profile" ]; then
    # The pointer comes over the board before counting starts.
    _bench_click_in "$board" 104 $((board_menu + 120))
    sleep 1
    callgrind_control -i on "$clicked_game" >/dev/null
    _bench_click_stretch "$clicks" "$board" 104 $((board_menu + 120))
    callgrind_control -i off "$clicked_game" >/dev/null
    callgrind_control -d "$clicked_game" >/dev/null
    kill "$clicked_game" "$clicked_button"
    wait "$clicked_game" "$clicked_button" 2>/dev/null || true
    return 0
  fi
  local pace g0 g1 g2 b0 b1 b2 t0 t1 tg tb t2
  pace=$(awk -v n="$clicks" 'BEGIN { print n * 0.05 + 0.5 }')
  # The game's idle stretch comes before its clicks; the button idles through
  # both and is clicked last.
  g0=$(bench_cpu_ns "$clicked_game") b0=$(bench_cpu_ns "$clicked_button") t0=$EPOCHREALTIME
  sleep "$pace"
  g1=$(bench_cpu_ns "$clicked_game") t1=$EPOCHREALTIME
  # The middle tile flips itself and its four neighbours, and no stage is
  # solved by one tile alone.
  _bench_click_stretch "$clicks" "$board" 104 $((board_menu + 120))
  g2=$(bench_cpu_ns "$clicked_game") tg=$EPOCHREALTIME
  b1=$(bench_cpu_ns "$clicked_button") tb=$EPOCHREALTIME
  _bench_click_stretch "$clicks" "$button" 16 16
  b2=$(bench_cpu_ns "$clicked_button") t2=$EPOCHREALTIME
  kill "$clicked_game" "$clicked_button"
  wait "$clicked_game" "$clicked_button" 2>/dev/null || true
  CLICK_GAME_US=$(_bench_per_click "$clicks" $((g1 - g0)) "$t0" "$t1" $((g2 - g1)) "$t1" "$tg")
  CLICK_BUTTON_US=$(_bench_per_click "$clicks" $((b1 - b0)) "$t0" "$tb" $((b2 - b1)) "$tb" "$t2")
}

# CLICKS IDLE_NS IDLE_FROM IDLE_TO CLICKS_NS CLICKS_FROM CLICKS_TO: µs a click.
_bench_per_click() {
  awk -v n="$1" -v in_="$2" -v is="$(awk -v a="$3" -v b="$4" 'BEGIN { print b - a }')" \
    -v cn="$5" -v cs="$(awk -v a="$6" -v b="$7" 'BEGIN { print b - a }')" \
    'BEGIN { printf "%.1f\n", (cn - in_ * cs / is) / n / 1000 }'
}

# PROGRAM...: started in the plain session; sets CLICKED_PID.
_bench_start_clicked() {
  local runtime
  runtime=$(mktemp -d -p "$BENCH_TMP")
  # shellcheck disable=SC2046
  env $(bench_env plain) XDG_RUNTIME_DIR="$runtime" "$@" >/dev/null 2>&1 &
  CLICKED_PID=$!
}

# PID TITLE [WIDTH]: the program's shown window of that title (and width),
# once there is one (a program under valgrind takes a while).
_bench_window_of() {
  local window
  for _ in $(seq 600); do
    for window in $(xdotool search --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$window")"
      if [ -z "${3:-}" ] || [ "$WIDTH" = "$3" ]; then
        echo "$window"
        return 0
      fi
    done
    sleep 0.05
  done
  echo "no window $2 of $1" >&2
  return 1
}

# WINDOW X Y: a click at (X, Y) of the window.
_bench_click_in() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# CLICKS WINDOW X Y: the clicks on one program, the pointer kept still over
# it: moving between the two windows would move the keyboard focus with it (no
# window manager), and each window would redraw itself for that.
_bench_click_stretch() {
  local _
  for _ in $(seq "$1"); do
    _bench_click_in "$2" "$3" "$4"
    sleep 0.05
  done
  sleep 0.5
}
