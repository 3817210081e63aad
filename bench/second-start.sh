#!/usr/bin/env bash
# What a second start costs while the game runs: its wall time from exec to
# exit and its peak resident memory, against a program linked to Qt Widgets
# that returns at once (bench/LinkedOnly.cpp), in one interleaved run.
#
#   bench/second-start.sh [ROUNDS]     ROUNDS starts of each (default 51)
#
# The running game sits at its title on Xvfb; every second start reaches it
# through its channel, and it brings its window forward each time. Prints
# the median and the 90th percentile of each. ZELMORA_BENCH_GAME names
# another build of the game to measure in its place (an older commit's).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_session "$@"
rounds=${1:-51}
[ "$rounds" -ge 1 ] || { echo "usage: bench/second-start.sh [ROUNDS]" >&2; exit 2; }
bench_build
GAME=${ZELMORA_BENCH_GAME:-$GAME}

export XDG_RUNTIME_DIR=$BENCH_TMP
"$GAME" >/dev/null 2>&1 &
game=$!
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/zelmora.forward" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/zelmora.forward" ] || { echo "the game did not start" >&2; exit 1; }

python3 - "$rounds" "$GAME" "$LINKED" <<'PY'
import os, statistics, subprocess, sys, time
rounds, game, linked = int(sys.argv[1]), sys.argv[2], sys.argv[3]
runs = {"second start": [], "linked only": []}
def once(name, program):
    began = time.perf_counter()
    child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    ms = (time.perf_counter() - began) * 1000
    if status != 0:
        sys.exit(f"{name}: exit status {status}")
    runs[name].append((ms, usage.ru_maxrss / 1024))
for _ in range(rounds):
    once("second start", game)
    once("linked only", linked)
def q90(values):
    return sorted(values)[min(len(values) - 1, int(0.9 * len(values)))]
print(f"{'':14} {'time median':>12} {'time p90':>9} {'peak RSS median':>16}")
for name, values in runs.items():
    ms = [v[0] for v in values]
    mib = [v[1] for v in values]
    print(f"{name:14} {statistics.median(ms):9.1f} ms {q90(ms):6.1f} ms {statistics.median(mib):12.1f} MiB")
PY
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
