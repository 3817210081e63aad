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
#                               XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS,
#                               ZELMORA_DESKTOP=NAME and what the tests read
#                               of the desktop (ZELMORA_DESKTOP_TASK_BAR,
#                               ZELMORA_DESKTOP_FRAMES, ZELMORA_KEYBOARD,
#                               ZELMORA_SCREENSHOT, ZELMORA_WAYLAND_LOG: see
#                               the entries below);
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
# Typing on a compositor's own keyboard and its pictures are
# scripts/desktop-dbus.py's; the Wayland tests type through it too, by the
# command in ZELMORA_KEYBOARD.

DESKTOP_PIDS=()
DESKTOP_NAME=
DESKTOP_DIR=
DESKTOP_COMPOSITOR_PID=
DESKTOP_STARTED_IN=
DESKTOP_OWN=()
# How long a desktop may take to start, in seconds.
DESKTOP_WAIT=${ZELMORA_DESKTOP_WAIT:-30}
DESKTOP_HELPER=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/desktop-dbus.py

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

# The desktops, one entry each: a function _desktop_entry_NAME that sets the
# desktop's fields. Adding a desktop is adding an entry. The entry runs when
# the desktop starts, with `socket` (the Wayland socket's name), `size`
# (WxH), `width` and `height` set, so its command may use them, and to read
# its fields, with them empty. An entry may start from another's fields.
#   kind      x11: a window manager on an Xvfb of its own; wayland: a
#             compositor on its headless or virtual backend; nested: a
#             Wayland compositor in a window on an Xvfb of its own, which
#             only the harness types into and photographs
#   needs     what it needs beyond what its kind does, as program:package
#             words (@package: an installed package; %module:package: a
#             python3 module)
#   run       its command; env: NAME=VALUE words in front of it
#   copy      a program run from a plain copy in the desktop's folder: one
#             that carries a file capability a sandbox may refuse to run
#   xwayland  yes: it starts an Xwayland beside it and names it in its log,
#             and the harness exports its DISPLAY too
#   ready     what it has once started, each waited for: bus:NAME (a name
#             on the session bus), shell (gnome-shell, out of its overview)
#   gnome     yes: a GNOME session, with a system bus and GNOME's settings
#   keys      how desktop_key types: xdotool, or the compositor's own
#             keyboard (mutter: its remote desktop; kwin: its fake input),
#             or none
#   keyboard  the compositor's own keyboard the Wayland tests type on
#             (ZELMORA_KEYBOARD): mutter, kwin, or none
#   shot      how desktop_screenshot photographs it: x11 (the root window of
#             its X server), weston, gnome-shell, kwin, or none; none_shot
#             says why there is none
#   frame_shots  yes: the X server holds no picture of the frames, and the
#             title tests ask gnome-shell for them (ZELMORA_SCREENSHOT)
#   protocol_log  a file of its folder where it writes the Wayland protocol
#             it sees (ZELMORA_WAYLAND_LOG)
#   task_bar  no: it shows no task bar and keeps a window's task-bar state
#             as it sees fit (ZELMORA_DESKTOP_TASK_BAR)
#   frames    yes: it frames Wayland windows itself, offering server-side
#             decorations (ZELMORA_DESKTOP_FRAMES)
#   player    yes: a desktop players run (ZELMORA_TEST_DESKTOPS=all)
# Besides its fields, each desktop gets ZELMORA_DESKTOP=NAME, its display
# variables, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS.

_desktop_entry_openbox() {
  kind=x11 player=yes
  needs=(openbox:openbox)
  run=(openbox --sm-disable)
}

_desktop_entry_xfwm4() {
  kind=x11 player=yes
  needs=(xfwm4:xfwm4)
  run=(xfwm4 --replace)
}

_desktop_entry_kwin-x11() {
  kind=x11 player=yes
  needs=(kwin_x11:kwin-x11 @kwin-style-breeze)
  run=(kwin_x11 --replace) env=(QT_QPA_PLATFORM=xcb)
}

_desktop_entry_mutter-x11() {
  kind=x11 player=yes task_bar=no
  needs=(mutter:mutter)
  run=(mutter --x11 --replace --sm-disable)
}

_desktop_entry_gnome-shell-x11() {
  kind=x11 player=yes task_bar=no gnome=yes ready=(shell)
  needs=(gnome-shell:gnome-shell)
  run=(gnome-shell --x11 --replace --sm-disable)
}

# The Wayland tests read weston's record of the protocol. Its screenshooter
# needs --debug, and pixels to take: pixman draws them. weston 10 has no
# keyboard a program can type on.
_desktop_entry_weston() {
  kind=wayland player=yes keys=none shot=weston frames=no protocol_log=weston-protocol.log
  none_keys="headless weston has no keyboard to type on"
  needs=(weston:weston weston-screenshooter:weston)
  env=(WAYLAND_DEBUG=server)
  run=(sh -c 'exec weston --backend=headless-backend.so --use-pixman --debug --width=1280 --height=1024 \
       --socket="$1" --idle-time=0 2>"$2"' weston "$socket" "$DESKTOP_DIR/weston-protocol.log")
}

# mutter's Wayland compositor, with the Xwayland it runs beside it and
# whose DISPLAY the harness exports as well, since the game may run through
# it on GNOME. A headless mutter has no screenshot call.
_desktop_entry_mutter-wayland() {
  xwayland=yes
  _desktop_entry_mutter-wayland-only
  player=yes
  needs+=(Xwayland:xwayland xdpyinfo:x11-utils)
}

# The same compositor without its Xwayland.
_desktop_entry_mutter-wayland-only() {
  kind=wayland keys=mutter keyboard=mutter shot=none task_bar=no frames=no
  none_shot="headless mutter has no screenshot call; start mutter-nested for pictures"
  needs=(mutter:mutter)
  ready=(bus:org.gnome.Mutter.RemoteDesktop)
  run=(mutter --headless --virtual-monitor "$size" --wayland --wayland-display="$socket")
  if [ "${xwayland:-}" != yes ]; then run+=(--no-x11); fi
}

# gnome-shell on Wayland, with its Xwayland. The X server holds no picture
# of the frames, so the title tests ask the shell for them.
_desktop_entry_gnome-shell-wayland() {
  xwayland=yes
  _desktop_entry_gnome-shell-wayland-only
  player=yes frame_shots=yes
  needs+=(Xwayland:xwayland xdpyinfo:x11-utils)
}

_desktop_entry_gnome-shell-wayland-only() {
  kind=wayland keys=mutter keyboard=mutter shot=gnome-shell task_bar=no frames=no gnome=yes ready=(shell)
  needs=(gnome-shell:gnome-shell)
  run=(gnome-shell --headless --wayland --virtual-monitor "$size" --wayland-display="$socket")
  if [ "${xwayland:-}" != yes ]; then run+=(--no-x11); fi
}

# kwin's virtual backend. The installed kwin_wayland carries a file
# capability that a sandbox may refuse to run; a plain copy runs anywhere.
# Nothing types into the virtual kwin but its fake input, which kwin offers
# only to programs a desktop file of the session grants it, unless told to
# offer it to every program, as the tests need.
_desktop_entry_kwin-wayland() {
  kind=wayland player=yes keys=kwin keyboard=kwin shot=kwin frames=yes copy=/usr/bin/kwin_wayland
  needs=(kwin_wayland:kwin-wayland @kwin-style-breeze)
  ready=(bus:org.kde.KWin)
  env=(KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)
  run=("$DESKTOP_DIR/kwin_wayland" --virtual --width 1280 --height 1024 --socket "$socket" --no-lockscreen)
}

# kwin's Wayland compositor in a window on Xvfb, the one kwin that xdotool
# can type into. It draws without OpenGL's screenshot effect: its Xvfb has
# the picture.
_desktop_entry_kwin-wayland-x11() {
  _desktop_entry_kwin-wayland
  kind=nested player='' keys=xdotool shot=x11
  run=("$DESKTOP_DIR/kwin_wayland" --x11-display "${DISPLAY:-}" --width "$width" --height "$height"
    --socket "$socket" --no-lockscreen)
}

# mutter's Wayland compositor in a window on Xvfb, for pictures, which the
# headless mutter cannot take.
_desktop_entry_mutter-nested() {
  kind=nested keys=xdotool keyboard=mutter shot=x11 task_bar=no frames=no
  needs=(mutter:mutter)
  env=(MUTTER_DEBUG_DUMMY_MODE_SPECS="$size")
  run=(mutter --nested --wayland --no-x11 --wayland-display="$socket")
}

# Reads the entry of `name` into the caller's variables, after the defaults;
# false where there is none. kwin_x11 is kwin-x11.
_desktop_entry() {
  local entry=_desktop_entry_${1/#kwin_x11/kwin-x11}
  local socket=${socket-} size=${size-} width=${width-} height=${height-}
  kind='' needs=() run=() env=() copy='' xwayland='' ready=() gnome='' keys=xdotool keyboard=none shot=x11
  none_keys='' none_shot='' frame_shots='' protocol_log='' task_bar=yes frames='' player=''
  declare -F "$entry" >/dev/null || return 1
  "$entry"
}

# The fields an entry sets, as locals of the function that reads it.
_DESKTOP_FIELDS='local kind needs run env copy xwayland ready gnome keys keyboard shot none_keys none_shot frame_shots protocol_log task_bar frames player'

# The desktops, one for each entry.
desktop_names() {
  declare -F | sed -n 's/^declare -f _desktop_entry_//p'
}

# The desktops players run, each once: ZELMORA_TEST_DESKTOPS=all.
desktop_players() {
  local name
  eval "$_DESKTOP_FIELDS"
  for name in $(desktop_names); do
    if _desktop_entry "$name" && [ "$player" = yes ]; then echo "$name"; fi
  done
}

# What a desktop needs, as program:package words.
_desktop_needs() {
  eval "$_DESKTOP_FIELDS"
  _desktop_entry "$1" || return 1
  local all=(dbus-daemon:dbus-daemon gdbus:libglib2.0-bin gsettings:libglib2.0-bin)
  case $kind in
    x11 | nested) all+=(Xvfb:xvfb xdpyinfo:x11-utils xprop:x11-utils xdotool:xdotool import:imagemagick) ;;
  esac
  if [[ $keys == mutter || $keys == kwin || $keyboard != none || $gnome == yes ||
    $shot == gnome-shell || $shot == kwin ]]; then
    all+=(/usr/bin/python3:python3 %dbus:python3-dbus)
  fi
  printf '%s\n' "${all[@]}" "${needs[@]}"
}

desktop_missing() {
  local name=$1 need missing=()
  if ! declare -F "_desktop_entry_${name/#kwin_x11/kwin-x11}" >/dev/null; then
    echo "no desktop called $name (known: $(desktop_names | xargs))"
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
    -u DBUS_SESSION_BUS_ADDRESS -u DBUS_SYSTEM_BUS_ADDRESS -u ZELMORA_DESKTOP -u ZELMORA_DESKTOP_TASK_BAR -u ZELMORA_DESKTOP_FRAMES \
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

# gnome-shell opens on its overview once it has started, and the overview
# takes the keyboard: Escape leaves it as a player would, and the shell's own
# switch does if that was not enough.
_desktop_shell_ready() {
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_in_log "$DESKTOP_NAME.log" 'GNOME Shell started at' || return 1
  desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_bus_has org.gnome.Shell.Screenshot || return 1
  desktop_wait 50 sh -c '[ "$("$1" overview-active)" = true ]' sh "$DESKTOP_HELPER" 2>/dev/null || true
  desktop_key Escape
  if ! desktop_wait 30 sh -c '[ "$("$1" overview-active)" = false ]' sh "$DESKTOP_HELPER"; then
    "$DESKTOP_HELPER" overview-hide
    desktop_wait 50 sh -c '[ "$("$1" overview-active)" = false ]' sh "$DESKTOP_HELPER" ||
      { echo "gnome-shell stays in its overview" >&2; return 1; }
  fi
}

# Starts the desktop whose entry the caller has read, on the display
# server its kind needs, and waits until it has all its entry says.
_desktop_run() {
  local name=$1 check
  case $kind in
    x11 | nested) _desktop_xvfb "$size" || return 1 ;;
  esac
  # Mutter starts its Xwayland only where the X sockets' folder is there to
  # be written to, which otherwise only an X server started before makes.
  if [ "$xwayland" = yes ] && ! [ -d /tmp/.X11-unix ]; then
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
  fi
  if [ -n "$copy" ]; then cp "$copy" "$DESKTOP_DIR/"; fi
  # The entry's command is read again now that the display is known.
  _desktop_entry "$name"
  _desktop_spawn "$name.log" env ${DISPLAY:+"DISPLAY=$DISPLAY"} "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" \
    ${DESKTOP_SYSTEM_BUS:+"DBUS_SYSTEM_BUS_ADDRESS=$DESKTOP_SYSTEM_BUS"} "${env[@]}" "${run[@]}"
  DESKTOP_COMPOSITOR_PID=$DESKTOP_LAST_PID
  case $kind in
    x11) desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_has_wm || return 1 ;;
    wayland | nested)
      desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" test -S "$DESKTOP_DIR/run/$socket" || return 1
      export WAYLAND_DISPLAY=$DESKTOP_DIR/run/$socket
      ;;
  esac
  # Keys typed into Xvfb go to the compositor's window once it is mapped.
  if [ "$kind" = nested ]; then
    desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" sh -c 'xwininfo -root -children | grep -q "[0-9]x[0-9]* *+"' ||
      return 1
  fi
  if [ "$xwayland" = yes ]; then _desktop_xwayland "$name.log" || return 1; fi
  for check in "${ready[@]}"; do
    case $check in
      bus:*) desktop_wait_alive "$DESKTOP_COMPOSITOR_PID" "$DESKTOP_WAIT" _desktop_bus_has "${check#bus:}" || return 1 ;;
      shell) _desktop_shell_ready || return 1 ;;
    esac
  done
  # A player has a keyboard; the headless mutter has one only while a
  # remote desktop session lasts, so one lasts as long as the desktop.
  if [ "$kind" = wayland ] && [ "$keyboard" = mutter ]; then
    _desktop_spawn keyboard.log env "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" "$DESKTOP_HELPER" keep-keyboard
    desktop_wait_alive "$DESKTOP_LAST_PID" "$DESKTOP_WAIT" grep -q keyboard "$DESKTOP_DIR/keyboard.log" || return 1
  fi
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
  local socket=${ZELMORA_TEST_WAYLAND_SOCKET:-wayland-zelmora} width height
  width=${size%x*} height=${size#*x}
  eval "$_DESKTOP_FIELDS"
  if [ "$name" = kwin_x11 ]; then name=kwin-x11; fi
  DESKTOP_DIR=
  if reason=$(desktop_missing "$name"); then
    echo "cannot start $reason" >&2
    return 1
  fi
  _desktop_entry "$name"
  local first=${#DESKTOP_PIDS[@]}
  DESKTOP_OWN=()
  DESKTOP_NAME=$name
  DESKTOP_KEYS=$keys DESKTOP_NO_KEYS=$none_keys DESKTOP_SHOT=$shot DESKTOP_NO_SHOT=$none_shot
  DESKTOP_DIR=$(mktemp -d "$scratch/desktop-$name.XXXX")
  DESKTOP_SYSTEM_BUS=
  mkdir -p "$DESKTOP_DIR/run" "$DESKTOP_DIR/home"
  chmod 700 "$DESKTOP_DIR/run"
  unset DISPLAY WAYLAND_DISPLAY XAUTHORITY ZELMORA_WAYLAND_LOG ZELMORA_SCREENSHOT ZELMORA_KEYBOARD
  _desktop_bus session --session --address="unix:path=$DESKTOP_DIR/run/bus" || return 1
  export DBUS_SESSION_BUS_ADDRESS=$DESKTOP_BUS_ADDRESS
  if [ "$gnome" = yes ]; then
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
  export ZELMORA_DESKTOP=$name ZELMORA_DESKTOP_TASK_BAR=$task_bar ZELMORA_DESKTOP_FRAMES=$frames
  if ! _desktop_run "$name"; then
    echo "$name did not start; the end of its log ($DESKTOP_DIR):" >&2
    tail -n 15 "$DESKTOP_DIR"/*.log >&2 2>/dev/null
    _desktop_stop_from "$first"
    DESKTOP_NAME=
    return 1
  fi
  if [ -n "$protocol_log" ]; then export ZELMORA_WAYLAND_LOG=$DESKTOP_DIR/$protocol_log; fi
  if [ "$keyboard" != none ]; then export ZELMORA_KEYBOARD="\"$DESKTOP_HELPER\" keyboard $keyboard"; fi
  # The window tests photograph the frames of this desktop's X server
  # through the compositor, which alone holds them.
  if [ "$frame_shots" = yes ]; then export ZELMORA_SCREENSHOT="\"$DESKTOP_HELPER\" gnome-shell-areas"; fi
  DESKTOP_OWN=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" DISPLAY="${DISPLAY:-}"
    XAUTHORITY="${XAUTHORITY:-}" WAYLAND_DISPLAY="${WAYLAND_DISPLAY:-}")
  # The Xvfb under a compositor in a window is the compositor's, not the
  # desktop's: only the harness types into it and photographs it.
  if [ "$kind" = nested ]; then unset DISPLAY; fi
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
  if [ -z "$DESKTOP_NAME" ]; then echo "desktop_key: no desktop started" >&2; return 1; fi
  case $DESKTOP_KEYS in
    none) echo "desktop_key: ${DESKTOP_NO_KEYS:-$DESKTOP_NAME has no keyboard to type on}" >&2; return 2 ;;
    xdotool) _desktop_own xdotool key --delay 50 "$@" ;;
    *) _desktop_own "$DESKTOP_HELPER" keys "$DESKTOP_KEYS" "$@" ;;
  esac
}

desktop_screenshot() {
  local file=$1
  if [ -z "$DESKTOP_NAME" ]; then echo "desktop_screenshot: no desktop started" >&2; return 1; fi
  case $DESKTOP_SHOT in
    none) echo "desktop_screenshot: ${DESKTOP_NO_SHOT:-$DESKTOP_NAME takes no pictures}" >&2; return 2 ;;
    weston) _desktop_weston_shot "$file" ;;
    gnome-shell | kwin) _desktop_own "$DESKTOP_HELPER" "$DESKTOP_SHOT-shot" "$file" ;;
    x11) _desktop_own import -window root "$file" ;;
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
  eval "$_DESKTOP_FIELDS"
  DESKTOP_DIR=$(mktemp -d "$1/weston.XXXX")
  mkdir -p "$DESKTOP_DIR/run" "$DESKTOP_DIR/home"
  chmod 700 "$DESKTOP_DIR/run"
  _desktop_entry weston
  _desktop_spawn weston.log env "${env[@]}" "${run[@]}"
  desktop_wait_alive "$DESKTOP_LAST_PID" "$DESKTOP_WAIT" test -S "$DESKTOP_DIR/run/$socket" ||
    { echo "weston did not start: $(tail -n 5 "$DESKTOP_DIR/weston.log")" >&2; return 1; }
  export XDG_RUNTIME_DIR=$DESKTOP_DIR/run WAYLAND_DISPLAY=$DESKTOP_DIR/run/$socket
  export ZELMORA_WAYLAND_LOG=$DESKTOP_DIR/$protocol_log
}
