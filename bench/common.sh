# Shared by the measuring scripts: a release build with the bare window, and
# an Xvfb display to run both programs on.

. scripts/common.sh

bench_build() {
  ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" libbenchmark-dev xvfb xdotool x11-utils imagemagick
  cmake --preset release -DZELMORA_BENCH=ON -DZELMORA_TESTS=OFF >/dev/null
  cmake --build --preset release -j "$(nproc)" --target zelmora bare_window core_bench >/dev/null
  GAME=$PWD/build/release/forms/zelmora
  BARE=$PWD/build/release/bench/bare_window
}

# Starts Xvfb on a free display and exports DISPLAY; stopped on exit.
bench_display() {
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  # Each run gets its own runtime folder, so the single-instance lock of one
  # run never meets the next.
  BENCH_TMP=$(mktemp -d)
  trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$BENCH_TMP"' EXIT
}

# Starts a program with a fresh runtime folder; sets RUN_PID.
bench_start() {
  local runtime
  runtime=$(mktemp -d -p "$BENCH_TMP")
  chmod 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime "$@" >/dev/null 2>&1 &
  RUN_PID=$!
}

bench_stop() {
  kill "$RUN_PID" 2>/dev/null || true
  wait "$RUN_PID" 2>/dev/null || true
}

# Waits until a window of the given title is mapped. (xdotool's own --sync
# polls only twice a second, far too coarse for a start-up time.)
bench_wait_window() {
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do sleep 0.002; done
}

median() {
  sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'
}

# Runs `measure TITLE COMMAND...` for the game, the bare window and the bare
# window with text, alternating, `runs` times; sets MEDIAN_GAME, MEDIAN_BARE
# and MEDIAN_TEXT.
bench_side_by_side() {
  local measure=$1 runs=$2
  local game=() bare=() text=()
  for _ in $(seq "$runs"); do
    game+=("$("$measure" '^Zelmora$' "$GAME")")
    bare+=("$("$measure" '^BareWindow$' "$BARE")")
    text+=("$("$measure" '^BareWindow$' "$BARE" text)")
  done
  MEDIAN_GAME=$(printf '%s\n' "${game[@]}" | median)
  MEDIAN_BARE=$(printf '%s\n' "${bare[@]}" | median)
  MEDIAN_TEXT=$(printf '%s\n' "${text[@]}" | median)
}
