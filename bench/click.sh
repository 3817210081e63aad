#!/usr/bin/env bash
# The click row of bench/table.sh on its own: the game's board and the bare
# button, both running, each clicked CLICKS times through the X server.
#
#   bench/click.sh [CLICKS]            CPU per click of each, less its idle rate
#   ZELMORA_BENCH_GAME=PROGRAM ...     another build of the game in its place
#   ZELMORA_BENCH_CALLGRIND=FILE bench/click.sh [CLICKS]
#                                      the game runs under callgrind, counting
#                                      only while it is clicked; FILE gets the
#                                      profile (read it with callgrind_annotate)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_session "$@"
clicks=${1:-100}
ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_BENCH_PACKAGES[@]}"
cmake --preset release -DZELMORA_BENCH=ON -DZELMORA_TESTS=OFF >/dev/null
cmake --build --preset release -j "$(jobs_count)" --target zelmora bare_button >/dev/null
GAME=${ZELMORA_BENCH_GAME:-$PWD/build/release/forms/zelmora}
BUTTON=$PWD/build/release/bench/bare_button
profile=${ZELMORA_BENCH_CALLGRIND:-}

cpu_ns() {  # the scheduler's own account, in ns, summed over the threads
  cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d\n", s}'
}
start_clicked() {  # PROGRAM...: started in the plain session; sets CLICKED_PID
  local runtime
  runtime=$(mktemp -d -p "$BENCH_TMP")
  # shellcheck disable=SC2046
  env $(bench_env plain) XDG_RUNTIME_DIR="$runtime" "$@" >/dev/null 2>&1 &
  CLICKED_PID=$!
}
window_of() {  # PID TITLE [WIDTH]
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
click_in() {  # WINDOW X Y
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
click_stretch() {  # WINDOW X Y
  local _
  for _ in $(seq "$clicks"); do
    click_in "$1" "$2" "$3"
    sleep 0.05
  done
  sleep 0.5
}

if [ -n "$profile" ]; then
  start_clicked valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$profile" "$GAME"
else
  start_clicked "$GAME"
fi
clicked_game=$CLICKED_PID
start_clicked "$BUTTON"
clicked_button=$CLICKED_PID
window=$(window_of "$clicked_game" Zelmora 271)
eval "$(xdotool getwindowgeometry --shell "$window")"
click_in "$window" 72 $((HEIGHT - 98 + 76))
click_in "$(window_of "$clicked_game" '.*' 212)" 108 156
board=$(window_of "$clicked_game" Zelmora 207)
eval "$(xdotool getwindowgeometry --shell "$board")"
board_menu=$((HEIGHT - 250))
button=$(window_of "$clicked_button" BareButton)
xdotool windowmove "$button" 0 0
sleep 1
if [ -n "$profile" ]; then
  # The pointer comes over the board before counting starts.
  click_in "$board" 104 $((board_menu + 120))
  sleep 1
  callgrind_control -i on "$clicked_game" >/dev/null
  click_stretch "$board" 104 $((board_menu + 120))
  callgrind_control -i off "$clicked_game" >/dev/null
  callgrind_control -d "$clicked_game" >/dev/null
  kill "$clicked_game" "$clicked_button"
  wait "$clicked_game" "$clicked_button" 2>/dev/null || true
  echo "Profile of $clicks clicks in $profile*"
  exit 0
fi
pace=$(awk -v n="$clicks" 'BEGIN { print n * 0.05 + 0.5 }')
g0=$(cpu_ns "$clicked_game") b0=$(cpu_ns "$clicked_button") t0=$EPOCHREALTIME
sleep "$pace"
g1=$(cpu_ns "$clicked_game") t1=$EPOCHREALTIME
click_stretch "$board" 104 $((board_menu + 120))
g2=$(cpu_ns "$clicked_game") tg=$EPOCHREALTIME
b1=$(cpu_ns "$clicked_button") tb=$EPOCHREALTIME
click_stretch "$button" 16 16
b2=$(cpu_ns "$clicked_button") t2=$EPOCHREALTIME
kill "$clicked_game" "$clicked_button"
wait "$clicked_game" "$clicked_button" 2>/dev/null || true
per_click() {  # IDLE_NS IDLE_S CLICKS_NS CLICKS_S
  awk -v in_="$1" -v is="$2" -v cn="$3" -v cs="$4" -v n="$clicks" \
    'BEGIN { printf "%.1f\n", (cn - in_ * cs / is) / n / 1000 }'
}
span() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
game_click=$(per_click $((g1 - g0)) "$(span "$t0" "$t1")" $((g2 - g1)) "$(span "$t1" "$tg")")
button_click=$(per_click $((b1 - b0)) "$(span "$t0" "$tb")" $((b2 - b1)) "$(span "$tb" "$t2")")
awk -v g="$game_click" -v b="$button_click" -v n="$clicks" 'BEGIN {
  printf "| Program | CPU per click (%d clicks) |\n|---|---|\n", n
  printf "| the game (a tile that flips five) | %.1f µs |\n", g
  printf "| bare Qt button that changes colour | %.1f µs |\n", b
  printf "ratio %.2f (goal ≤ 1.30)\n", g / b
}'
