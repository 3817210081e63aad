#!/usr/bin/env bash
# Start-up time, peak memory and idle CPU of the game against Qt yardsticks
# built in the same tree, on a plain and on a GNOME desktop session; prints the
# table of the README's Performance section.
#
#   bench/table.sh [ROUNDS]       ROUNDS runs of each program (default 21)
#
# Every run starts one program under bench/first_paint, which times exec to
# map and exec to first paint from the X server's own events and reads the
# peak resident memory (VmHWM) 1 s after the map. The runs of all programs and
# both sessions are shuffled into one random order, each with a fresh runtime
# folder on tmpfs. Idle CPU runs the game's start window and the ticker side by
# side and compares their processor time over the same 20 s; the ratio uses the
# scheduler's count in ns, as /proc/PID/stat's utime + stime come in 10 ms ticks
# and an idle window uses only about ten of them in 20 s.
#
# On Wayland the runs go to kwin_wayland (virtual), where the game runs on
# Wayland itself, and to GNOME's shell (headless, with its XWayland), where
# the game goes through XWayland and Qt's own choice is Wayland; their runs
# are shuffled in with the others. A Wayland program is timed by
# bench/wayland_first_paint from its own record of the protocol (its first
# frame handed to the compositor), an X one by bench/first_paint. A desktop
# the machine lacks is left out, with the reason.
#
# A click: the game's board and a bare Qt button that changes colour, both
# running, are clicked through the X server (xdotool), CLICKS times each
# (ZELMORA_BENCH_CLICKS, default 100) at 20 a second, one after the other;
# each one's processor time over its clicks, less its idle rate over the
# same stretch, divided by the clicks, is its cost of a click.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_session "$@"
rounds=${1:-21}
idle_seconds=${ZELMORA_BENCH_IDLE_SECONDS:-20}
[ "$rounds" -ge 1 ] || { echo "usage: bench/table.sh [ROUNDS]" >&2; exit 2; }
bench_build

command_of() {
  case $1 in
    game) echo "$GAME" ;;
    bare) echo "$BARE" ;;
    text) echo "$BARE text" ;;
    late) echo "$BARE late" ;;
  esac
}

# The Wayland desktops run all along, beside the X display of the others.
# Their variables are kept apart and given to each run of theirs.
saved_display=$DISPLAY saved_bus=$DBUS_SESSION_BUS_ADDRESS saved_runtime=${XDG_RUNTIME_DIR-}
kwin_env=() gnome_env=()
wayland_sessions=()
for desktop in kwin-wayland gnome-shell-wayland; do
  if why=$(desktop_missing "$desktop"); then
    echo "Leaving out $desktop: $why"
    continue
  fi
  if ! start_desktop "$desktop" "$BENCH_TMP" >"$BENCH_TMP/$desktop.start" 2>&1; then
    echo "Leaving out $desktop: it did not start ($(tail -n 3 "$BENCH_TMP/$desktop.start"))"
    continue
  fi
  case $desktop in
    kwin-wayland)
      kwin_env=(-u DISPLAY XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE DESKTOP_SESSION=plasma
        "WAYLAND_DISPLAY=$WAYLAND_DISPLAY")
      wayland_sessions+=(kwin)
      ;;
    gnome-shell-wayland)
      gnome_env=(XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME DESKTOP_SESSION=gnome
        "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "DISPLAY=$DISPLAY" "XAUTHORITY=${XAUTHORITY:-}")
      wayland_sessions+=(gnomewl)
      ;;
  esac
done
export DISPLAY=$saved_display DBUS_SESSION_BUS_ADDRESS=$saved_bus
if [ -n "$saved_runtime" ]; then export XDG_RUNTIME_DIR=$saved_runtime; else unset XDG_RUNTIME_DIR; fi
unset WAYLAND_DISPLAY XAUTHORITY ZELMORA_DESKTOP ZELMORA_SCREENSHOT

# wayland_watch SESSION PROGRAM: one run on a Wayland desktop, with the
# watcher that fits the platform the program picks there: the game goes
# through XWayland on GNOME, everything else runs on Wayland.
wayland_watch() {
  local session=$1 program=$2 runtime status=0 watcher=("$WAYLAND_WATCH") environment=()
  case $session in
    kwin) environment=("${kwin_env[@]}") ;;
    gnomewl) environment=("${gnome_env[@]}") ;;
  esac
  if [ "$session" = gnomewl ] && [ "$program" = game ]; then watcher=("$WATCH" --quiet); fi
  runtime=$(mktemp -d -p "$BENCH_TMP")
  # shellcheck disable=SC2046
  env -u QT_QPA_PLATFORM "${environment[@]}" XDG_RUNTIME_DIR="$runtime" "${watcher[@]}" $(command_of "$program") ||
    status=$?
  rm -rf "$runtime"
  return $status
}

# run_one SESSION PROGRAM: one timed run, "FIRST_US PAINT_US HWM_KB PID".
run_one() {
  case $1 in
    kwin | gnomewl) wayland_watch "$1" "$2" ;;
    *)
      # shellcheck disable=SC2046
      bench_watch "$1" $(command_of "$2")
      ;;
  esac
}

results=$BENCH_TMP/results
mkdir "$results"
# The late-painting window only checks the watcher; a few runs do.
late_rounds=$(((rounds + 2) / 3))
{
  for _ in $(seq "$rounds"); do
    printf '%s\n' "plain bare" "plain text" "plain game" "gnome text" "gnome game"
    for session in "${wayland_sessions[@]}"; do printf '%s\n' "$session text" "$session game"; done
  done
  for _ in $(seq "$late_rounds"); do echo "plain late"; done
} | shuf >"$BENCH_TMP/order"
total=$(wc -l <"$BENCH_TMP/order")

echo "Warming the caches: one run of each program, not counted"
warm=("plain bare" "plain text" "plain game" "gnome text" "gnome game" "plain late")
for session in "${wayland_sessions[@]}"; do warm+=("$session text" "$session game"); done
for config in "${warm[@]}"; do
  read -r session program <<<"$config"
  run_one "$session" "$program" >/dev/null
done

echo "Measuring $total runs in random order"
while read -r session program; do
  run_one "$session" "$program" >>"$results/$session-$program"
done <"$BENCH_TMP/order"

# median FILE COLUMN (1: map, 2: first paint, 3: peak RSS)
med() { awk -v c="$2" '{print $c}' "$results/$1" | median; }
# wmed FILE COLUMN: as med, "nan" for a desktop left out.
wmed() { if [ -s "$results/$1" ]; then med "$1" "$2"; else echo nan; fi; }

# Idle: both programs start together, settle for 2 s after their maps, then
# their CPU time is read at the same two moments.
cpu_ticks() {  # utime + stime, in clock ticks, of the whole process
  sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}
start_held() {
  local runtime
  runtime=$(mktemp -d -p "$BENCH_TMP")
  # shellcheck disable=SC2046
  env $(bench_env plain) XDG_RUNTIME_DIR="$runtime" "$WATCH" --quiet --hold --settle 2 "$@" >"$runtime.out" &
  HELD_WATCHER=$!
  HELD_OUT=$runtime.out
}
echo "Idle CPU: the game's start window and the ticker side by side for $idle_seconds s"
start_held "$GAME"
game_watcher=$HELD_WATCHER game_out=$HELD_OUT
start_held "$TICKER"
ticker_watcher=$HELD_WATCHER ticker_out=$HELD_OUT
for _ in $(seq 200); do
  [ -s "$game_out" ] && [ -s "$ticker_out" ] && break
  sleep 0.05
done
game_pid=$(awk '{print $4}' "$game_out")
ticker_pid=$(awk '{print $4}' "$ticker_out")
idle_g0=$(cpu_ticks "$game_pid") idle_t0=$(cpu_ticks "$ticker_pid")
gn0=$(bench_cpu_ns "$game_pid") tn0=$(bench_cpu_ns "$ticker_pid")
sleep "$idle_seconds"
idle_g1=$(cpu_ticks "$game_pid") idle_t1=$(cpu_ticks "$ticker_pid")
gn1=$(bench_cpu_ns "$game_pid") tn1=$(bench_cpu_ns "$ticker_pid")
kill "$game_watcher" "$ticker_watcher"
wait "$game_watcher" "$ticker_watcher" || true
hz=$(getconf CLK_TCK)

late_gap=$(awk '{print $2 - $1}' "$results/plain-late" | sort -n | head -n 1)

# A click, side by side with the bare button, in the plain session.
clicks=${ZELMORA_BENCH_CLICKS:-100}
echo "A click: the game's board and the bare button, $clicks clicks each"
bench_clicks "$clicks" "$GAME" "$BUTTON"
game_click=$CLICK_GAME_US
button_click=$CLICK_BUTTON_US

awk -v rounds="$rounds" -v late_rounds="$late_rounds" -v late_gap="$late_gap" \
  -v bm="$(med plain-bare 1)" -v bp="$(med plain-bare 2)" -v br="$(med plain-bare 3)" \
  -v tm="$(med plain-text 1)" -v tp="$(med plain-text 2)" -v tr="$(med plain-text 3)" \
  -v gm="$(med plain-game 1)" -v gp="$(med plain-game 2)" -v gr="$(med plain-game 3)" \
  -v Tm="$(med gnome-text 1)" -v Tp="$(med gnome-text 2)" -v Tr="$(med gnome-text 3)" \
  -v Gm="$(med gnome-game 1)" -v Gp="$(med gnome-game 2)" -v Gr="$(med gnome-game 3)" \
  -v gc=$((idle_g1 - idle_g0)) -v tc=$((idle_t1 - idle_t0)) -v gn=$((gn1 - gn0)) -v tn=$((tn1 - tn0)) -v hz="$hz" \
  -v kp="$(wmed kwin-game 2)" -v kr="$(wmed kwin-game 3)" -v Kp="$(wmed kwin-text 2)" -v Kr="$(wmed kwin-text 3)" \
  -v wp="$(wmed gnomewl-game 2)" -v wr="$(wmed gnomewl-game 3)" -v Wp="$(wmed gnomewl-text 2)" -v Wr="$(wmed gnomewl-text 3)" \
  -v gclick="$game_click" -v bclick="$button_click" -v clicks="$clicks" \
  -v idle="$idle_seconds" '
  function ms(us) { return sprintf("%.1f ms", us / 1000) }
  function mib(kb) { return sprintf("%.1f MiB", kb / 1024) }
  function goal(label, a, b, fa, fb, limit,   r) {
    r = a / b
    printf "| %s | %s | %s | %.2f | ≤ %.2f | %s |\n", label, fa, fb, r, limit, (r <= limit) ? "met" : "missed"
    if (r > limit) missed++
  }
  function info(label, a, b, fa, fb) {
    printf "| %s | %s | %s | %.2f | | |\n", label, fa, fb, a / b
  }
  BEGIN {
    printf "\nMedians of %d runs of each program, in one random order (exec to map, exec to first paint,\n", rounds
    printf "peak RSS 1 s after the map):\n\n"
    print "| Program | Session | Map | First paint | Peak RSS |"
    print "|---|---|---|---|---|"
    printf "| bare Qt window | plain | %s | %s | %s |\n", ms(bm), ms(bp), mib(br)
    printf "| Qt window with one line of Japanese | plain | %s | %s | %s |\n", ms(tm), ms(tp), mib(tr)
    printf "| the game | plain | %s | %s | %s |\n", ms(gm), ms(gp), mib(gr)
    printf "| Qt window with one line of Japanese | GNOME | %s | %s | %s |\n", ms(Tm), ms(Tp), mib(Tr)
    printf "| the game | GNOME | %s | %s | %s |\n", ms(Gm), ms(Gp), mib(Gr)
    if (kp != "nan") {
      printf "| Qt window with one line of Japanese | kwin_wayland (Wayland) | | %s | %s |\n", ms(Kp), mib(Kr)
      printf "| the game | kwin_wayland (Wayland) | | %s | %s |\n", ms(kp), mib(kr)
    }
    if (wp != "nan") {
      printf "| Qt window with one line of Japanese | GNOME on Wayland (Wayland) | | %s | %s |\n", ms(Wp), mib(Wr)
      printf "| the game | GNOME on Wayland (XWayland) | | %s | %s |\n", ms(wp), mib(wr)
    }
    printf "\nOn Wayland the first paint is the first frame the program hands the compositor, from its own\n"
    printf "record of the protocol; through XWayland it is the X server'\''s first DAMAGE, as above.\n"
    printf "\nA click, %d clicks on each in one run, processor time less its idle rate:\n\n", clicks
    print "| Program | CPU per click |"
    print "|---|---|"
    printf "| the game (a tile that flips five) | %.1f µs |\n", gclick
    printf "| bare Qt button that changes colour | %.1f µs |\n", bclick
    printf "\nIdle, side by side over the same %d s: user + system time as /proc/PID/stat rounds it to\n", idle
    printf "clock ticks, and the same time as the scheduler counts it in ns (/proc/PID/task/*/schedstat):\n\n"
    print "| Program | user + system | scheduler |"
    print "|---|---|---|"
    printf "| the game'\''s start window | %.2f s | %.1f ms |\n", gc / hz, gn / 1e6
    printf "| the ticker | %.2f s | %.1f ms |\n", tc / hz, tn / 1e6
    print "\nGoals (the yardstick is the Qt window with one line of Japanese):\n"
    print "| Goal | Game | Yardstick | Ratio | Goal | |"
    print "|---|---|---|---|---|---|"
    goal("first paint, plain session", gp, tp, ms(gp), ms(tp), 1.10)
    goal("peak RSS, plain session", gr, tr, mib(gr), mib(tr), 1.05)
    goal("first paint, GNOME session, against the plain yardstick", Gp, tp, ms(Gp), ms(tp), 1.15)
    goal("peak RSS, GNOME session, against the plain yardstick", Gr, tr, mib(Gr), mib(tr), 1.10)
    info("first paint, GNOME session, against the GNOME yardstick", Gp, Tp, ms(Gp), ms(Tp))
    info("peak RSS, GNOME session, against the GNOME yardstick", Gr, Tr, mib(Gr), mib(Tr))
    goal("idle CPU against the ticker, same " idle " s", gn, tn, sprintf("%.1f ms", gn / 1e6), sprintf("%.1f ms", tn / 1e6), 1.10)
    if (kp != "nan") {
      goal("first paint, kwin_wayland, against the Qt window there", kp, Kp, ms(kp), ms(Kp), 0.75)
      goal("peak RSS, kwin_wayland, against the Qt window there", kr, Kr, mib(kr), mib(Kr), 0.45)
    }
    if (wp != "nan") {
      info("first paint, GNOME on Wayland, against the Qt window there", wp, Wp, ms(wp), ms(Wp))
      info("peak RSS, GNOME on Wayland, against the Qt window there", wr, Wr, mib(wr), mib(Wr))
    }
    goal("CPU per click against the bare button", gclick, bclick, sprintf("%.1f µs", gclick), sprintf("%.1f µs", bclick), 1.30)
    printf "\nSelf-check of the watcher: a window that paints 200 ms after it is shown painted at least\n"
    printf "%.1f ms after its map, in each of %d runs (must be ≥ 200 ms): %s\n", late_gap / 1000, late_rounds,
      (late_gap >= 200000) ? "the first paint is the program'\''s own" : "FAILED, the watcher times something else"
    if (late_gap < 200000) exit 3
    printf "\n%s\n", missed ? missed " goal(s) missed" : "Every goal met"
  }'
