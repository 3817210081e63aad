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

if [ -n "$profile" ]; then
  bench_clicks "$clicks" "$GAME" "$BUTTON" "$profile"
  echo "Profile of $clicks clicks in $profile*"
  exit 0
fi
bench_clicks "$clicks" "$GAME" "$BUTTON"
awk -v g="$CLICK_GAME_US" -v b="$CLICK_BUTTON_US" -v n="$clicks" 'BEGIN {
  printf "| Program | CPU per click (%d clicks) |\n|---|---|\n", n
  printf "| the game (a tile that flips five) | %.1f µs |\n", g
  printf "| bare Qt button that changes colour | %.1f µs |\n", b
  printf "ratio %.2f (goal ≤ 1.30)\n", g / b
}'
