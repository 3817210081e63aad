#!/usr/bin/env bash
# CPU use of the game: idle on the start window for 10 s (its title colour
# cycle running), and during a whole solution replay of the 15-move stage 35.
# Each figure is the process's user + system time over the wall time, as a
# percentage of one core.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_build
bench_display
code=$(sed -n 's/^ZELMORA_REPLAY_CODE:STRING=//p' build/release/CMakeCache.txt)
# The password stored in record 34 leads to stage 35.
password=$(dd if=data/Stage.dat bs=1 skip=$((33 * 128 + 56)) count=8 status=none | tr -d ' ')
# Nanoseconds on a processor, summed over all the process's threads (the
# scheduler's own account: finer than the 10 ms ticks of /proc/PID/stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d\n", s}'; }

# Sends keys to the window with this title once it is mapped.
keys_to() {
  local title=$1
  shift
  local id
  id=$(xdotool search --sync --onlyvisible --name "$title" | head -n 1)
  xdotool windowfocus "$id"
  sleep 0.2
  xdotool key --delay 50 "$@"
}
type_to() {
  local id
  id=$(xdotool search --sync --onlyvisible --name "$1" | head -n 1)
  xdotool windowfocus "$id"
  sleep 0.2
  xdotool type --delay 50 "$2"
  xdotool key Return
}

share() {  # nanoseconds on a processor, wall nanoseconds
  awk -v c="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * c / w }'
}

bench_start "$GAME"
bench_wait_window '^Zelmora$'
sleep 1
c0=$(cpu_ns "$RUN_PID"); w0=$(date +%s%N)
sleep 10
c1=$(cpu_ns "$RUN_PID"); w1=$(date +%s%N)
idle=$(share $((c1 - c0)) $((w1 - w0)))

# Game mode, on to stage 35 by its password, then the replay code.
keys_to '^Zelmora$' alt+m s
keys_to '^ステージ情報$' Return
keys_to '^Zelmora$' F1
type_to '^パスワード入力$' "$password"
keys_to '^ステージ情報$' Return
keys_to '^Zelmora$' F1
type_to '^パスワード入力$' "$code"
sleep 0.5
xdotool key y  # 答えを見ますか？ -> はい
sleep 3
import -window root "$BENCH_TMP/replay.png" 2>/dev/null && cp "$BENCH_TMP/replay.png" "${ZELMORA_BENCH_SHOT:-/dev/null}" 2>/dev/null || true
c0=$(cpu_ns "$RUN_PID"); w0=$(date +%s%N)
sleep 30       # 15 moves, two seconds each
c1=$(cpu_ns "$RUN_PID"); w1=$(date +%s%N)
replay=$(share $((c1 - c0)) $((w1 - w0)))
bench_stop

echo "CPU idle on the start window for 10 s: ${idle} % of one core (goal < 0.5 %)"
echo "CPU during the 15-move solution replay (30 s): ${replay} % of one core (goal < 1 %)"
