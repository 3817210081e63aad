#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzzes the stage-file reader, then runs every
# test, the desktop ones on an X server with a window manager and on Wayland.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/desktop.sh

ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_TEST_PACKAGES[@]}"
jobs=$(jobs_count)

# The reader and the start-up checks take whatever bytes lie on disk.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target stage_file_fuzz
scratch=$(mktemp -d)
trap 'stop_desktops; rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
cp data/Stage.dat "$scratch/corpus/"
echo "Fuzzing the stage file (${ZELMORA_FUZZ_RUNS:-200000} runs)"
TMPDIR=$scratch build/fuzz/tests/fuzz/stage_file_fuzz -runs="${ZELMORA_FUZZ_RUNS:-200000}" -max_len=8192 \
  -print_final_stats=1 "$scratch/corpus" 2>&1 | tail -n 6

# Everything once more as the release preset compiles it, tests and
# benchmarks included: the optimiser brings warnings of its own. Its own
# folder, so the play command's build stays as it is.
cmake --preset release -B build/release-all -DZELMORA_TESTS=ON -DZELMORA_BENCH=ON >/dev/null
cmake --build build/release-all -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
# Frames, placement and titles only show under a window manager, and the game
# runs on Wayland too: the desktop tests get an X server with openbox and a
# headless Weston, and must not skip.
# They run after the others, one at a time: a window manager kept busy by the
# rest of the suite answers late.
ctest --preset asan -j "$jobs" -LE desktop
start_x11_desktop "$scratch"
start_wayland_desktop "$scratch"
ZELMORA_REQUIRE_DESKTOP=1 ctest --preset asan -L desktop
