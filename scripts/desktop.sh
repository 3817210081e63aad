# Shared by the test and screenshot scripts: real desktops to show the windows
# on, an X server with a window manager (Xvfb and openbox) and a headless
# Wayland compositor (Weston). Each keeps its files in the caller's scratch
# folder; stop_desktops ends them all.

DESKTOP_PIDS=()

# Runs a command until it succeeds, at most `tries` times a tenth of a second
# apart.
desktop_wait() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "gave up waiting for: $*" >&2
  return 1
}

# Starts Xvfb with openbox and exports DISPLAY. ZELMORA_TEST_DISPLAY names the
# display number to use; without it Xvfb takes a free one.
start_x11_desktop() {
  local scratch=$1 size=${2:-1280x1024}
  if [ -n "${ZELMORA_TEST_DISPLAY:-}" ]; then
    Xvfb ":$ZELMORA_TEST_DISPLAY" -screen 0 "${size}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    export DISPLAY=":$ZELMORA_TEST_DISPLAY"
  else
    : >"$scratch/x11-display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/x11-display" >"$scratch/xvfb.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    desktop_wait 100 test -s "$scratch/x11-display"
    export DISPLAY=":$(head -n 1 "$scratch/x11-display")"
  fi
  desktop_wait 100 xdpyinfo
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  DESKTOP_PIDS+=($!)
  desktop_wait 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# Starts a headless Weston in a runtime folder of its own and exports
# WAYLAND_DISPLAY (the socket's full path), and ZELMORA_WAYLAND_LOG, the
# compositor's record of the protocol, which the Wayland tests read.
start_wayland_desktop() {
  local scratch=$1
  local runtime=$scratch/wayland-runtime
  local socket=${ZELMORA_TEST_WAYLAND_SOCKET:-wayland-zelmora-$$}
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime WAYLAND_DEBUG=server weston --backend=headless-backend.so --socket="$socket" \
    --idle-time=0 >"$scratch/weston.log" 2>"$scratch/weston-protocol.log" &
  DESKTOP_PIDS+=($!)
  desktop_wait 100 test -S "$runtime/$socket"
  export WAYLAND_DISPLAY=$runtime/$socket
  export ZELMORA_WAYLAND_LOG=$scratch/weston-protocol.log
}

stop_desktops() {
  local pid
  for pid in "${DESKTOP_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${DESKTOP_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  DESKTOP_PIDS=()
}
