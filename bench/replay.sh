#!/usr/bin/env bash
# CPU use of the game during a whole solution replay of the 15-move stage 35,
# as a percentage of one core: the replay waits two seconds between moves and
# must sleep while it waits. (Idle CPU on the start window is in table.sh.)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_session "$@"
bench_build
code=$(sed -n 's/^ZELMORA_REPLAY_CODE:STRING=//p' build/release/CMakeCache.txt)
# The password stored in record 34 leads to stage 35.
password=$(dd if=data/Stage.dat bs=1 skip=$((33 * 128 + 56)) count=8 status=none | tr -d ' ')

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

runtime=$(mktemp -d -p "$BENCH_TMP")
# shellcheck disable=SC2046
env $(bench_env plain) XDG_RUNTIME_DIR="$runtime" "$WATCH" --quiet --hold "$GAME" >"$runtime.out" &
watcher=$!
for _ in $(seq 200); do [ -s "$runtime.out" ] && break; sleep 0.05; done
pid=$(awk '{print $4}' "$runtime.out")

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
# A screenshot of the replay under way, to check by eye that it runs.
[ -z "${ZELMORA_BENCH_SHOT:-}" ] || import -window root "$ZELMORA_BENCH_SHOT"
c0=$(bench_cpu_ns "$pid") w0=$(date +%s%N)
sleep 30 # 15 moves, two seconds each
c1=$(bench_cpu_ns "$pid") w1=$(date +%s%N)
kill "$watcher"
wait "$watcher" || true

awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) 'BEGIN {
  printf "CPU during the 15-move solution replay (30 s): %.2f %% of one core (goal < 1 %%)\n", 100 * c / w }'
