#!/usr/bin/env bash
# Fuzzes whole runs of play on every core for a set time, then prints the
# executions, the findings and how much of the game logic (core/) the corpus
# reaches, measured with a coverage build.
#
#   scripts/fuzz.sh [SECONDS]        fuzz for SECONDS (default 300)
#
# ZELMORA_PLAY_FUZZ_JOBS: fuzzing processes (default: every core).
# ZELMORA_PLAY_FUZZ_RUNS: executions in all, shared among the processes,
#   instead of a time.
# The corpus grown here and the inputs of any findings stay in
# build/fuzz-play/ for the next run; the seeds in tests/fuzz/corpus are read,
# never written.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

ensure_packages cmake ninja-build "${ZELMORA_FUZZ_PACKAGES[@]}"
root=$PWD
seconds=${1:-300}
procs=${ZELMORA_PLAY_FUZZ_JOBS:-$(jobs_count)}
work=$root/build/fuzz-play

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(jobs_count)" --target play_fuzz
cmake --preset coverage >/dev/null
cmake --build --preset coverage -j "$(jobs_count)" --target play_fuzz
fuzzer=$root/build/fuzz/tests/fuzz/play_fuzz
measured=$root/build/coverage/tests/fuzz/play_fuzz

# The game reads its stage file from disk on every stage; a memory file
# system keeps that off the disk when there is one.
scratch=$(mktemp -d /dev/shm/zelmora-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$work/corpus" "$work/findings"
rm -rf "$work/logs"
mkdir "$work/logs"
touch "$scratch/start"

limit=(-max_total_time="$seconds")
what="for $seconds s"
if [ -n "${ZELMORA_PLAY_FUZZ_RUNS:-}" ]; then
  limit=(-runs=$(((ZELMORA_PLAY_FUZZ_RUNS + procs - 1) / procs)))
  what="for $ZELMORA_PLAY_FUZZ_RUNS runs"
fi
echo "Fuzzing whole runs of play $what on $procs processes"
began=$(date +%s)
(cd "$work/logs" && TMPDIR=$scratch "$fuzzer" -jobs="$procs" -workers="$procs" "${limit[@]}" \
  -max_len=4096 -entropic_scale_per_exec_time=1 -print_final_stats=1 -artifact_prefix="$work/findings/" \
  "$work/corpus" "$root/tests/fuzz/corpus" >/dev/null 2>&1) || true
took=$(($(date +%s) - began))

executions=$(cat "$work/logs"/fuzz-*.log | awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
echo "Executions: $executions in $took s ($((executions / (took > 0 ? took : 1))) a second)"
mapfile -t found < <(find "$work/findings" -type f -newer "$scratch/start" | sort)
reports=$(cat "$work/logs"/fuzz-*.log | grep -c -E '^==[0-9]+==ERROR|^play fuzzer:' || true)
if [ ${#found[@]} -eq 0 ] && [ "$reports" -eq 0 ]; then
  echo "Findings: none"
else
  echo "Findings: ${#found[@]} inputs, $reports reports (logs in build/fuzz-play/logs)"
  printf '  %s\n' "${found[@]}"
  grep -h -E '^play fuzzer:|^SUMMARY:' "$work/logs"/fuzz-*.log | sort | uniq -c | sed 's/^/  /'
fi

# Only the inputs that add coverage stay for the next run.
rm -rf "$work/corpus.merged"
mkdir "$work/corpus.merged"
if TMPDIR=$scratch "$fuzzer" -merge=1 -max_len=4096 "$work/corpus.merged" "$work/corpus" >"$work/logs/merge.log" 2>&1; then
  rm -rf "$work/corpus"
  mv "$work/corpus.merged" "$work/corpus"
else
  rm -rf "$work/corpus.merged"
fi

# Each corpus played once by the coverage build, counted over core/ alone.
cover() {
  local key=$1 label=$2
  shift 2
  LLVM_PROFILE_FILE="$scratch/$key-%p.profraw" TMPDIR=$scratch "$measured" -runs=0 "$@" >/dev/null 2>&1
  llvm-profdata merge -sparse "$scratch/$key"-*.profraw -o "$scratch/$key.profdata"
  llvm-cov report "$measured" -instr-profile="$scratch/$key.profdata" "$root/core" >"$scratch/$key.txt"
  awk -v label="$label" '$1 == "TOTAL" { printf "  %-40s %s of %s (%s)\n", label, $8 - $9, $8, $10 }' "$scratch/$key.txt"
}
echo "Lines of core/ reached:"
cover seeds "seed corpus, $(find tests/fuzz/corpus -type f | wc -l) runs" "$root/tests/fuzz/corpus"
cover all "and the fuzzing corpus, $(find "$work/corpus" -type f | wc -l) more" "$work/corpus" "$root/tests/fuzz/corpus"
echo "By file, both corpora:   lines missed   cover"
awk 'NR > 2 && $1 != "TOTAL" && $1 !~ /^-/ { printf "  %-22s %6s %6s %7s\n", $1, $8, $9, $10 }' "$scratch/all.txt"

[ ${#found[@]} -eq 0 ] && [ "$reports" -eq 0 ]
