# Shared by the test and screenshot scripts: the real desktops players run,
# started headless one at a time so the windows can be shown, typed into and
# photographed on each. X11 window managers run on an Xvfb of their own;
# Wayland compositors run on their headless or virtual backends. Every desktop
# gets a runtime folder and a session bus of its own in the caller's scratch
# folder, where its logs and pid files stay too; stop_desktops ends all that
# was started, by pid.
#
#   desktop_names               the desktops this harness can start
#   desktop_players             those players run, each once
#   desktop_missing NAME        prints what NAME needs and this machine lacks;
#                               true if it lacks something
#   start_desktop NAME SCRATCH [WxH]
#                               starts NAME and exports DISPLAY (with
#                               XAUTHORITY for an Xwayland) and/or
#                               WAYLAND_DISPLAY (the socket's full path),
#                               XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and
#                               ZELMORA_DESKTOP=NAME, and ZELMORA_SCREENSHOT
#                               where the X server holds no picture of the
#                               frames (the title tests' picture server);
#                               DESKTOP_STARTED_IN holds the seconds it took
#   start_accessibility_bus     starts at-spi2-core's accessibility bus in the
#                               session of the desktop started last, as a
#                               desktop with a screen reader runs it
#   desktop_key KEY...          presses and releases keys as a player would
#                               (xdotool names; ctrl+q holds ctrl)
#   desktop_screenshot FILE     a PNG of the whole screen
#   stop_desktops               ends every desktop started
#   start_x_server SCRATCH [WxH], start_weston SCRATCH
#                               a bare Xvfb or weston, no desktop around it
#
# desktop_key and desktop_screenshot talk to the desktop started last. Each
# returns 2, with the reason, where the desktop offers no way to do it.

DESKTOP_PIDS=()
DESKTOP_NAME=
DESKTOP_DIR=
DESKTOP_COMPOSITOR_PID=
DESKTOP_STARTED_IN=
DESKTOP_OWN=()
# How long a desktop may take to start, in seconds.
DESKTOP_WAIT=${ZELMORA_DESKTOP_WAIT:-30}
DESKTOP_HELPER=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/desktop-dbus.py

# mutter-wayland and gnome-shell-wayland run Xwayland beside them and export
# its DISPLAY as well, since the game may run through it on GNOME; the -only
# forms are the same compositors without it. mutter-nested is mutter's
# Wayland compositor in a window on Xvfb, for pictures, which the headless
# mutter cannot take. kwin-wayland-x11 is kwin's Wayland compositor in a
# window on Xvfb, the one kwin that xdotool can type into.
DESKTOP_ALL=(openbox xfwm4 kwin-x11 mutter-x11 gnome-shell-x11
  weston mutter-wayland mutter-wayland-only gnome-shell-wayland gnome-shell-wayland-only
  kwin-wayland kwin-wayland-x11 mutter-nested)

desktop_names() {
  printf '%s\n' "${DESKTOP_ALL[@]}"
}

# The desktops players run, each once: ZELMORA_TEST_DESKTOPS=all.
desktop_players() {
  printf '%s\n' openbox xfwm4 kwin-x11 mutter-x11 gnome-shell-x11 weston mutter-wayland gnome-shell-wayland kwin-wayland
}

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

# Runs a command a tenth of a second apart until it succeeds, for at most
# `seconds`, and gives up at once when the process `pid` has ended.
desktop_wait_alive() {
  local pid=$1 deadline=$((SECONDS + $2)) said
  shift 2
  while [ $SECONDS -le $deadline ]; do
    said=$("$@" 2>&1) && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$DESKTOP_NAME ended while waiting for: $*" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "gave up waiting for: $* (its last words: ${said:-none})" | head -c 2000 >&2
  echo >&2
  return 1
}

_desktop_kind() {
  case $1 in
    openbox | xfwm4 | kwin-x11 | kwin_x11 | mutter-x11 | gnome-shell-x11) echo x11 ;;
    weston | mutter-wayland | mutter-wayland-only | gnome-shell-wayland | gnome-shell-wayland-only | kwin-wayland) echo wayland ;;
    kwin-wayland-x11 | mutter-nested) echo nested ;;
    *) return 1 ;;
  esac
}

# What each desktop needs, as "program:Debian package" pairs.
_desktop_needs() {
  local needs=(dbus-daemon:dbus-daemon gdbus:libglib2.0-bin gsettings:libglib2.0-bin)
  # shellcheck disable=SC2254 # the names are patterns
  case $(_desktop_kind "$1") in
    x11 | nested) needs+=(Xvfb:xvfb xdpyinfo:x11-utils xprop:x11-utils xdotool:xdotool import:imagemagick) ;;
  esac
  case $1 in
    openbox) needs+=(openbox:openbox) ;;
    xfwm4) needs+=(xfwm4:xfwm4) ;;
    kwin-x11 | kwin_x11) needs+=(kwin_x11:kwin-x11 @kwin-style-breeze) ;;
    mutter-x11) needs+=(mutter:mutter) ;;
    gnome-shell-x11) needs+=(gnome-shell:gnome-shell) ;;
    weston) needs+=(weston:weston weston-screenshooter:weston) ;;
    mutter-wayland) needs+=(mutter:mutter Xwayland:xwayland xdpyinfo:x11-utils) ;;
    mutter-wayland-only | mutter-nested) needs+=(mutter:mutter) ;;
    gnome-shell-wayland) needs+=(gnome-shell:gnome-shell Xwayland:xwayland xdpyinfo:x11-utils) ;;
    gnome-shell-wayland-only) needs+=(gnome-shell:gnome-shell) ;;
    kwin-wayland | kwin-wayland-x11) needs+=(kwin_wayland:kwin-wayland @kwin-style-breeze) ;;
  esac
  case $1 in
    mutter-wayland* | gnome-shell-* | kwin-wayland*) needs+=(/usr/bin/python3:python3 %dbus:python3-dbus) ;;
  esac
  printf '%s\n' "${needs[@]}"
}

desktop_missing() {
  local name=$1 need missing=()
  if ! _desktop_kind "$name" >/dev/null; then
    echo "no desktop called $name (known: ${DESKTOP_ALL[*]})"
    return 0
  fi
  while read -r need; do
    case $need in
      @*) dpkg-query -W -f='${Status}' "${need#@}" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("package ${need#@}") ;;
      %*) need=${need#%}
        /usr/bin/python3 -c "import ${need%%:*}" >/dev/null 2>&1 ||
          missing+=("python3 module ${need%%:*} (${need#*:})") ;;
      *) command -v "${need%%:*}" >/dev/null 2>&1 || missing+=("${need%%:*} (${need#*:})") ;;
    esac
  done < <(_desktop_needs "$name")
  [ ${#missing[@]} -eq 0 ] && return 1
  echo "$name needs: ${missing[*]}"
  return 0
}

# The variables every desktop process starts with: its runtime folder, and
# homes for its settings and caches inside the scratch folder, so no run
# leaves anything behind or finds anything from an earlier one.
_desktop_env() {
  local dir=$DESKTOP_DIR
  echo "XDG_RUNTIME_DIR=$dir/run"
  echo "XDG_CONFIG_HOME=$dir/home/config"
  echo "XDG_CACHE_HOME=$dir/home/cache"
  echo "XDG_DATA_HOME=$dir/home/data"
  echo "XDG_STATE_HOME=$dir/home/state"
}

# Runs a desktop process in the background with the desktop's variables, the
# caller's display variables dropped, and `extra` (NAME=VALUE words) on top;
# its output goes to `log` in the desktop's folder. Sets DESKTOP_LAST_PID.
_desktop_spawn() {
  local log=$1
  shift
  local env=()
  mapfile -t env < <(_desktop_env)
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XAUTHORITY \
    -u DBUS_SESSION_BUS_ADDRESS -u DBUS_SYSTEM_BUS_ADDRESS -u ZELMORA_DESKTOP \
    "${env[@]}" "$@" >"$DESKTOP_DIR/$log" 2>&1 &
  DESKTOP_LAST_PID=$!
  DESKTOP_PIDS+=("$DESKTOP_LAST_PID")
  echo "$DESKTOP_LAST_PID" >"$DESKTOP_DIR/${log%.log}.pid"
}

# A dbus-daemon that forks away: its address and pid come back on its first
# two lines. Sets DESKTOP_BUS_ADDRESS.
_desktop_bus() {
  local kind=$1 out=$DESKTOP_DIR/$1-bus
  shift
  local env=()
  mapfile -t env < <(_desktop_env)
  env -u DBUS_SESSION_BUS_ADDRESS -u DBUS_SYSTEM_BUS_ADDRESS "${env[@]}" \
    dbus-daemon "$@" --fork --print-address=1 --print-pid=1 >"$out" 2>"$DESKTOP_DIR/$kind-bus.log" ||
    { echo "the $kind bus did not start: $(cat "$DESKTOP_DIR/$kind-bus.log")" >&2; return 1; }
  DESKTOP_PIDS+=("$(sed -n 2p "$out")")
  sed -n 2p "$out" >"$DESKTOP_DIR/$kind-bus.pid"
  DESKTOP_BUS_ADDRESS=$(sed -n 1p "$out")
}

# Changes a setting in the desktop's own settings, before the desktop reads
# them.
_desktop_settings() {
  local env=()
  mapfile -t env < <(_desktop_env)
  env "${env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" gsettings set "$@"
}

# A system bus of the desktop's own, which gnome-shell insists on: anyone may
# own and call anything, and no service is started on demand.
_desktop_system_bus() {
  cat >"$DESKTOP_DIR/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$DESKTOP_DIR/run/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
  _desktop_bus system --config-file="$DESKTOP_DIR/system-bus.conf"
}

# Xvfb on a display it chooses itself; exports DISPLAY.
_desktop_xvfb() {
  local size=$1
  : >"$DESKTOP_DIR/x11-display"
  if [ -n "${ZELMORA_TEST_DISPLAY:-}" ]; then
    echo "$ZELMORA_TEST_DISPLAY" >"$DESKTOP_DIR/x11-display"
    _desktop_spawn xvfb.log Xvfb ":$ZELMORA_TEST_DISPLAY" -screen 0 "${size}x24" -nolisten tcp
  else
    _desktop_spawn xvfb.log sh -c 'exec Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$2"' \
      xvfb "${size}x24" "$DESKTOP_DIR/x11-display"
  fi
  desktop_wait_alive "$DESKTOP_LAST_PID" 10 test -s "$DESKTOP_DIR/x11-display" || return 1
  DISPLAY=":$(head -n 1 "$DESKTOP_DIR/x11-display")"
  export DISPLAY
  desktop_wait_alive "$DESKTOP_LAST_PID" 10 xdpyinfo
}

_desktop_has_wm() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"
}

_desktop_bus_has() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

_desktop_in_log() {
  local log=$1
  # shellcheck disable=SC2086 # the name may be a pattern
  grep -q "$2" "$DESKTOP_DIR"/$log
}

# The Xwayland that mutter starts beside its Wayland compositor: mutter names
# the display in its log and keeps the display's key in the runtime folder.
_desktop_xwayland() {
  local log=$1 display auth
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_in_log "$log" 'Using public X11 display' || return 1
  display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\),.*/\1/p' "$DESKTOP_DIR/$log" | head -n 1)
  auth=$(find "$DESKTOP_DIR/run" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
  export DISPLAY=$display
  if [ -n "$auth" ]; then export XAUTHORITY=$auth; fi
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" timeout 5 xdpyinfo
}

_desktop_start_x11_wm() {
  local name=$1 wm=()
  case $name in
    openbox) wm=(openbox --sm-disable) ;;
    xfwm4) wm=(xfwm4 --replace) ;;
    kwin-x11 | kwin_x11) wm=(env QT_QPA_PLATFORM=xcb kwin_x11 --replace) ;;
    mutter-x11) wm=(mutter --x11 --replace --sm-disable) ;;
    gnome-shell-x11) wm=(gnome-shell --x11 --replace --sm-disable) ;;
  esac
  _desktop_spawn "$name.log" env "DISPLAY=$DISPLAY" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" \
    ${DESKTOP_SYSTEM_BUS:+"DBUS_SYSTEM_BUS_ADDRESS=$DESKTOP_SYSTEM_BUS"} "${wm[@]}"
  DESKTOP_COMPOSITOR_PID=$DESKTOP_LAST_PID
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_has_wm || return 1
  case $name in
    gnome-shell-x11) _desktop_shell_ready ;;
  esac
}

# gnome-shell opens on its overview once it has started, and the overview
# takes the keyboard: Escape leaves it as a player would, and the shell's own
# switch does if that was not enough.
_desktop_shell_ready() {
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_in_log gnome-shell*.log 'GNOME Shell started at' || return 1
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_bus_has org.gnome.Shell.Screenshot || return 1
  desktop_wait 50 sh -c '[ "$("$1" overview-active)" = true ]' sh "$DESKTOP_HELPER" 2>/dev/null || true
  desktop_key Escape
  if ! desktop_wait 30 sh -c '[ "$("$1" overview-active)" = false ]' sh "$DESKTOP_HELPER"; then
    "$DESKTOP_HELPER" overview-hide
    desktop_wait 50 sh -c '[ "$("$1" overview-active)" = false ]' sh "$DESKTOP_HELPER" ||
      { echo "gnome-shell stays in its overview" >&2; return 1; }
  fi
}

_desktop_start_wayland() {
  local name=$1 socket=${ZELMORA_TEST_WAYLAND_SOCKET:-wayland-zelmora}
  local bus=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS") x11=()
  if [[ $name == *-only ]]; then x11=(--no-x11); fi
  # Mutter starts its Xwayland only where the X sockets' folder is there to
  # be written to, which otherwise only an X server started before makes.
  if [ ${#x11[@]} -eq 0 ] && [[ $name == mutter-* || $name == gnome-shell-* ]] && ! [ -d /tmp/.X11-unix ]; then
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
  fi
  case $name in
    weston) _desktop_weston "$socket" "${bus[@]}" ;;
    mutter-wayland*)
      _desktop_spawn mutter.log env "${bus[@]}" mutter --headless --virtual-monitor "$DESKTOP_SIZE" --wayland \
        "${x11[@]}" --wayland-display="$socket"
      ;;
    gnome-shell-wayland*)
      _desktop_spawn gnome-shell.log env "${bus[@]}" "DBUS_SYSTEM_BUS_ADDRESS=$DESKTOP_SYSTEM_BUS" \
        gnome-shell --headless --wayland "${x11[@]}" --virtual-monitor "$DESKTOP_SIZE" \
        --wayland-display="$socket"
      ;;
    kwin-wayland)
      # The installed kwin_wayland carries a file capability that a sandbox
      # may refuse to run; a plain copy runs anywhere. Nothing types into
      # the virtual kwin but its fake input, which types as a keyboard does,
      # into whichever window kwin has given the focus; kwin offers it only
      # to programs a desktop file of the session grants it, unless told to
      # offer it to every program, as the tests need.
      cp /usr/bin/kwin_wayland "$DESKTOP_DIR/kwin_wayland"
      _desktop_spawn kwin.log env "${bus[@]}" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$DESKTOP_DIR/kwin_wayland" --virtual --width 1280 --height 1024 \
        --socket "$socket" --no-lockscreen
      ;;
  esac
  DESKTOP_COMPOSITOR_PID=$DESKTOP_LAST_PID
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" test -S "$DESKTOP_DIR/run/$socket" || return 1
  export WAYLAND_DISPLAY=$DESKTOP_DIR/run/$socket
  case $name in
    mutter-wayland | gnome-shell-wayland) _desktop_xwayland "${name%-wayland}.log" || return 1 ;;
  esac
  case $name in
    mutter-wayland*) desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_bus_has org.gnome.Mutter.RemoteDesktop ;;
    gnome-shell-wayland*) _desktop_shell_ready ;;
    kwin-wayland) desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_bus_has org.kde.KWin ;;
  esac
  case $name in
    mutter-wayland* | gnome-shell-wayland*)
      # A player has a keyboard; the headless compositor has one only while
      # a remote desktop session lasts, so one lasts as long as the desktop.
      _desktop_spawn keyboard.log env "${bus[@]}" "$DESKTOP_HELPER" keep-keyboard
      desktop_wait_alive "$DESKTOP_LAST_PID" "$DESKTOP_WAIT" grep -q keyboard "$DESKTOP_DIR/keyboard.log" || return 1
      ;;
  esac
  # The window tests photograph the frames of this desktop's X server
  # through the compositor, which alone holds them; headless mutter offers
  # no picture at all.
  case $name in
    gnome-shell-wayland) export ZELMORA_SCREENSHOT="\"$DESKTOP_HELPER\" gnome-shell-areas" ;;
  esac
}

# A headless weston on `socket`, with `extra` (NAME=VALUE words) in its
# environment. The Wayland tests read weston's record of the protocol. Its
# screenshooter needs --debug, and pixels to take: pixman draws them.
_desktop_weston() {
  local socket=$1
  shift
  _desktop_spawn weston.log env "$@" WAYLAND_DEBUG=server sh -c \
    'exec weston --backend=headless-backend.so --use-pixman --debug --width=1280 --height=1024 \
       --socket="$1" --idle-time=0 2>"$2"' weston "$socket" "$DESKTOP_DIR/weston-protocol.log"
  export ZELMORA_WAYLAND_LOG=$DESKTOP_DIR/weston-protocol.log
}

# Wayland compositors in a window on Xvfb: the Xvfb takes keys from xdotool
# and gives pictures of the whole window.
_desktop_start_nested() {
  local name=$1 socket=${ZELMORA_TEST_WAYLAND_SOCKET:-wayland-zelmora}
  local x=(DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
  case $name in
    mutter-nested)
      _desktop_spawn mutter.log env "${x[@]}" MUTTER_DEBUG_DUMMY_MODE_SPECS="$DESKTOP_SIZE" \
        mutter --nested --wayland --no-x11 --wayland-display="$socket"
      ;;
    kwin-wayland-x11)
      cp /usr/bin/kwin_wayland "$DESKTOP_DIR/kwin_wayland"
      _desktop_spawn kwin.log env "${x[@]}" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$DESKTOP_DIR/kwin_wayland" --x11-display "$DISPLAY" \
        --width "${DESKTOP_SIZE%x*}" --height "${DESKTOP_SIZE#*x}" --socket "$socket" --no-lockscreen
      ;;
  esac
  DESKTOP_COMPOSITOR_PID=$DESKTOP_LAST_PID
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" test -S "$DESKTOP_DIR/run/$socket" || return 1
  export WAYLAND_DISPLAY=$DESKTOP_DIR/run/$socket
  # Keys typed into Xvfb go to the compositor's window once it is mapped.
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" sh -c 'xwininfo -root -children | grep -q "[0-9]x[0-9]* *+"'
  case $name in
    kwin-wayland-x11) desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_bus_has org.kde.KWin ;;
  esac
}

# A start that fails is tried once more (ZELMORA_DESKTOP_TRIES in all).
# gnome-shell forks to start its input-method daemon and runs some of its own
# code in the child before the exec; on a busy machine that child can
# deadlock on a lock another thread held at the fork, and the shell waits on
# it for ever: one start in ten to twenty-five under load.
start_desktop() {
  local try tries=${ZELMORA_DESKTOP_TRIES:-2}
  for ((try = 1; try <= tries; try++)); do
    _desktop_start_once "$@" && return 0
    [ -n "$DESKTOP_DIR" ] || return 1
    if [ "$try" -lt "$tries" ]; then echo "starting $1 again" >&2; fi
  done
  return 1
}

_desktop_start_once() {
  local name=$1 scratch=$2 size=${3:-1280x1024} started=$EPOCHREALTIME reason
  if [ "$name" = kwin_x11 ]; then name=kwin-x11; fi
  DESKTOP_DIR=
  if reason=$(desktop_missing "$name"); then
    echo "cannot start $reason" >&2
    return 1
  fi
  local first=${#DESKTOP_PIDS[@]}
  DESKTOP_OWN=()
  DESKTOP_NAME=$name
  DESKTOP_SIZE=$size
  DESKTOP_DIR=$(mktemp -d "$scratch/desktop-$name.XXXX")
  DESKTOP_SYSTEM_BUS=
  mkdir -p "$DESKTOP_DIR/run" "$DESKTOP_DIR/home"
  chmod 700 "$DESKTOP_DIR/run"
  unset DISPLAY WAYLAND_DISPLAY XAUTHORITY ZELMORA_WAYLAND_LOG ZELMORA_SCREENSHOT
  _desktop_bus session --session --address="unix:path=$DESKTOP_DIR/run/bus" || return 1
  export DBUS_SESSION_BUS_ADDRESS=$DESKTOP_BUS_ADDRESS
  if [[ $name == gnome-shell* ]]; then
    _desktop_system_bus || { _desktop_stop_from "$first"; return 1; }
    DESKTOP_SYSTEM_BUS=$DESKTOP_BUS_ADDRESS
    # The shell greets root with banners that would lie over the windows.
    _desktop_settings org.gnome.desktop.notifications show-banners false
    # The shell hangs each modal dialog under its window's title bar, with no
    # frame or title of its own: its choice, which the tests turn off so that
    # the frames the game asks for can be seen and measured.
    _desktop_settings org.gnome.shell.overrides attach-modal-dialogs false
    # The shell grows and fades each window in as it opens; the title tests
    # photograph a frame as soon as it is drawn, which must be at its own
    # place and size by then.
    _desktop_settings org.gnome.desktop.interface enable-animations false
  fi
  export XDG_RUNTIME_DIR=$DESKTOP_DIR/run
  export ZELMORA_DESKTOP=$name
  local ok=0
  case $(_desktop_kind "$name") in
    x11) _desktop_xvfb "$size" && _desktop_start_x11_wm "$name" || ok=1 ;;
    wayland) _desktop_start_wayland "$name" || ok=1 ;;
    nested) _desktop_xvfb "$size" && _desktop_start_nested "$name" || ok=1 ;;
  esac
  if [ $ok -ne 0 ]; then
    echo "$name did not start; the end of its log ($DESKTOP_DIR):" >&2
    tail -n 15 "$DESKTOP_DIR"/*.log >&2 2>/dev/null
    _desktop_stop_from "$first"
    DESKTOP_NAME=
    return 1
  fi
  DESKTOP_OWN=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" DISPLAY="${DISPLAY:-}"
    XAUTHORITY="${XAUTHORITY:-}" WAYLAND_DISPLAY="${WAYLAND_DISPLAY:-}")
  # The Xvfb under a compositor in a window is the compositor's, not the
  # desktop's: only the harness types into it and photographs it.
  if [ "$(_desktop_kind "$name")" = nested ]; then unset DISPLAY; fi
  DESKTOP_STARTED_IN=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
}

# The launcher owns org.a11y.Bus on the session bus once the accessibility
# bus it started answers; it also leaves the bus's address on the X root
# window, where toolkits running as root look for it. The launcher and the
# bus it starts end with the desktop.
ACCESSIBILITY_LAUNCHER=${ZELMORA_ACCESSIBILITY_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}

start_accessibility_bus() {
  if [ -z "$DESKTOP_NAME" ]; then
    echo "start_accessibility_bus: no desktop started" >&2
    return 1
  fi
  if ! [ -x "$ACCESSIBILITY_LAUNCHER" ]; then
    echo "start_accessibility_bus: $ACCESSIBILITY_LAUNCHER is missing (at-spi2-core)" >&2
    return 1
  fi
  _desktop_spawn accessibility.log env "${DESKTOP_OWN[@]}" "$ACCESSIBILITY_LAUNCHER" --launch-immediately --a11y=1
  desktop_wait_alive "$DESKTOP_LAST_PID" "$DESKTOP_WAIT" _desktop_own gdbus call --session -d org.a11y.Bus \
    -o /org/a11y/bus -m org.a11y.Bus.GetAddress || {
    echo "the accessibility bus did not start; its log:" >&2
    tail -n 15 "$DESKTOP_DIR/accessibility.log" >&2
    return 1
  }
}

# Runs a command on the desktop started last, whatever the caller has done
# to its variables since.
_desktop_own() {
  env "${DESKTOP_OWN[@]}" "$@"
}

desktop_key() {
  [ $# -gt 0 ] || return 0
  case $DESKTOP_NAME in
    "") echo "desktop_key: no desktop started" >&2; return 1 ;;
    weston) echo "desktop_key: headless weston has no keyboard to type on" >&2; return 2 ;;
    kwin-wayland) _desktop_own "$DESKTOP_HELPER" kwin-keys "$@" ;;
    mutter-wayland* | gnome-shell-wayland*) _desktop_own "$DESKTOP_HELPER" mutter-keys "$@" ;;
    *) _desktop_own xdotool key --delay 50 "$@" ;;
  esac
}

desktop_screenshot() {
  local file=$1
  case $DESKTOP_NAME in
    "") echo "desktop_screenshot: no desktop started" >&2; return 1 ;;
    weston) _desktop_weston_shot "$file" ;;
    mutter-wayland | mutter-wayland-only)
      echo "desktop_screenshot: headless mutter has no screenshot call; start mutter-nested for pictures" >&2
      return 2 ;;
    gnome-shell*) _desktop_own "$DESKTOP_HELPER" gnome-shell-shot "$file" ;;
    kwin-wayland) _desktop_own "$DESKTOP_HELPER" kwin-shot "$file" ;;
    # kwin in a window draws without OpenGL's screenshot effect: its Xvfb
    # has the picture.
    *) _desktop_own import -window root "$file" ;;
  esac
}

# weston's screenshooter names its picture by the time and leaves it in the
# folder it runs in.
_desktop_weston_shot() {
  local file=$1 dir shot
  dir=$(mktemp -d "$DESKTOP_DIR/shot.XXXX")
  (cd "$dir" && _desktop_own weston-screenshooter) || { rm -rf "$dir"; return 1; }
  shot=$(find "$dir" -name '*.png' | head -n 1)
  if [ -z "$shot" ]; then
    echo "desktop_screenshot: weston took no picture" >&2
    rm -rf "$dir"
    return 1
  fi
  mv "$shot" "$file"
  rm -rf "$dir"
}

# Every process below `pid`, deepest last.
_desktop_descendants() {
  local pid=$1 child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    echo "$child"
    _desktop_descendants "$child"
  done
}

# Whether a process runs: one that has ended but is not yet reaped (a bus,
# which forks away from us, waits for init) counts as ended.
_desktop_alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# Ends the processes given and waits for them, five seconds at most before
# they are killed.
_desktop_end() {
  local pid alive
  [ $# -gt 0 ] || return 0
  kill "$@" 2>/dev/null || true
  for _ in $(seq 50); do
    alive=0
    for pid in "$@"; do _desktop_alive "$pid" && alive=1; done
    [ $alive -eq 0 ] && return 0
    sleep 0.1
  done
  kill -9 "$@" 2>/dev/null || true
}

# Ends the desktops, newest first, each before whatever it started on its own
# (Xwayland, the services a bus started), so a compositor can tidy up after
# the X server it runs. Mutter leaves its Xwayland's lock and socket in /tmp
# when it ends; those of a display whose lock names a process of ours go too.
stop_desktops() {
  _desktop_stop_from 0
  DESKTOP_NAME=
}

# Ends the processes from DESKTOP_PIDS[first] on.
_desktop_stop_from() {
  local first=$1 pid i children lock
  for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= first; i--)); do
    pid=${DESKTOP_PIDS[i]}
    mapfile -t children < <(_desktop_descendants "$pid")
    _desktop_end "$pid"
    wait "$pid" 2>/dev/null || true
    _desktop_end "${children[@]}"
    for lock in /tmp/.X*-lock; do
      if ! [ -f "$lock" ] || [ "$(tr -d ' ' <"$lock")" != "$pid" ]; then continue; fi
      lock=${lock#/tmp/.X}
      rm -f "/tmp/.X${lock%-lock}-lock" "/tmp/.X11-unix/X${lock%-lock}"
    done
  done
  DESKTOP_PIDS=("${DESKTOP_PIDS[@]:0:first}")
}

# The test script's desktops: openbox on Xvfb, and a headless weston.
start_x11_desktop() {
  start_desktop openbox "$1" "${2:-1280x1024}"
}

start_wayland_desktop() {
  local display=${DISPLAY:-} session=${DBUS_SESSION_BUS_ADDRESS:-}
  start_desktop weston "$1" || return 1
  # Both run at once here: the X one keeps its display and bus.
  if [ -n "$display" ]; then export DISPLAY=$display; fi
  if [ -n "$session" ]; then export DBUS_SESSION_BUS_ADDRESS=$session; fi
}

# A bare display server, with no desktop, bus or window manager around it,
# for the benches and the packaging checks; started as the desktops start
# theirs, and ended by stop_desktops.
#   start_x_server SCRATCH [WxH]   Xvfb on a display it chooses; exports DISPLAY
#   start_weston SCRATCH           a headless weston; exports WAYLAND_DISPLAY
#                                  (the socket's full path) and XDG_RUNTIME_DIR
start_x_server() {
  DESKTOP_DIR=$(mktemp -d "$1/x-server.XXXX")
  mkdir -p "$DESKTOP_DIR/run" "$DESKTOP_DIR/home"
  chmod 700 "$DESKTOP_DIR/run"
  _desktop_xvfb "${2:-1280x1024}" || { echo "Xvfb did not start: $(cat "$DESKTOP_DIR/xvfb.log")" >&2; return 1; }
}

start_weston() {
  local socket=wayland-zelmora
  DESKTOP_DIR=$(mktemp -d "$1/weston.XXXX")
  mkdir -p "$DESKTOP_DIR/run" "$DESKTOP_DIR/home"
  chmod 700 "$DESKTOP_DIR/run"
  _desktop_weston "$socket"
  desktop_wait_alive "$DESKTOP_LAST_PID" "$DESKTOP_WAIT" test -S "$DESKTOP_DIR/run/$socket" ||
    { echo "weston did not start: $(tail -n 5 "$DESKTOP_DIR/weston.log")" >&2; return 1; }
  export XDG_RUNTIME_DIR=$DESKTOP_DIR/run WAYLAND_DISPLAY=$DESKTOP_DIR/run/$socket
}
