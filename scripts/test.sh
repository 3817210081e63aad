#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzzes the stage-file reader and whole runs of
# play, then runs every test, the desktop ones on an X server with a window
# manager and on Wayland, and the screen reader's on an accessibility bus.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/desktop.sh

ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_TEST_PACKAGES[@]}"
jobs=$(jobs_count)

# The reader and the start-up checks take whatever bytes lie on disk; whole
# runs of play take a stage file and whatever a player does with it.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target stage_file_fuzz play_fuzz play_fuzz_seeds
scratch=$(mktemp -d)
trap 'stop_desktops; rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
cp data/Stage.dat "$scratch/corpus/"
echo "Fuzzing the stage file (${ZELMORA_FUZZ_RUNS:-200000} runs)"
TMPDIR=$scratch build/fuzz/tests/fuzz/stage_file_fuzz -runs="${ZELMORA_FUZZ_RUNS:-200000}" -max_len=8192 \
  -print_final_stats=1 "$scratch/corpus" 2>&1 | tail -n 6

# The committed seed corpus is what its generator writes; the generator plays
# each seed and checks it does what its name says.
mkdir "$scratch/seeds" "$scratch/play"
TMPDIR=$scratch build/fuzz/tests/fuzz/play_fuzz_seeds "$scratch/seeds"
if ! diff -r tests/fuzz/corpus "$scratch/seeds" >/dev/null; then
  echo "tests/fuzz/corpus is not what its generator writes; remake it with" >&2
  echo "  rm -rf tests/fuzz/corpus && build/fuzz/tests/fuzz/play_fuzz_seeds tests/fuzz/corpus" >&2
  exit 1
fi
echo "Fuzzing whole runs of play (${ZELMORA_PLAY_FUZZ_RUNS:-30000} runs, from every seed)"
if ! TMPDIR=$scratch build/fuzz/tests/fuzz/play_fuzz -runs="${ZELMORA_PLAY_FUZZ_RUNS:-30000}" -max_len=4096 \
  -entropic_scale_per_exec_time=1 -print_final_stats=1 -artifact_prefix="$scratch/" \
  "$scratch/play" tests/fuzz/corpus >"$scratch/play.log" 2>&1; then
  tail -n 40 "$scratch/play.log"
  exit 1
fi
tail -n 6 "$scratch/play.log"

# Everything once more as the release preset compiles it, tests and
# benchmarks included: the optimiser brings warnings of its own. Its own
# folder, so the play command's build stays as it is.
cmake --preset release -B build/release-all -DZELMORA_TESTS=ON -DZELMORA_BENCH=ON >/dev/null
cmake --build build/release-all -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
# Frames, placement, titles and focus only show under a window manager, and
# the game runs on Wayland too: the desktop tests run on each desktop players
# run, started headless one at a time (scripts/desktop.sh), the X11 tests
# wherever there is an X display (XWayland included), the Wayland ones
# wherever there is a compositor, and must not skip. ZELMORA_TEST_DESKTOPS
# names the desktops to run them on instead ("all", the default, is every
# desktop players run). A desktop this machine lacks, or that does not start,
# is reported as skipped, with the reason.
# They run after the others, one at a time: a window manager kept busy by the
# rest of the suite answers late, and a test a desktop answered too late for
# is tried up to three times.
ctest --preset asan -j "$jobs" -LE desktop

desktops=${ZELMORA_TEST_DESKTOPS:-all}
if [ "$desktops" = all ]; then desktops=$(desktop_players); fi
skipped=()
failed=()
for desktop in $desktops; do
  if ! desktop_names | grep -qx -- "$desktop"; then
    echo "ZELMORA_TEST_DESKTOPS: no desktop called $desktop; scripts/desktop.sh knows: $(desktop_names | xargs)" >&2
    exit 1
  fi
  if reason=$(desktop_missing "$desktop"); then
    echo "SKIP the desktop tests on $reason"
    skipped+=("$desktop")
    continue
  fi
  if ! start_desktop "$desktop" "$scratch"; then
    echo "SKIP the desktop tests on $desktop: it did not start on this machine"
    skipped+=("$desktop")
    continue
  fi
  echo "Desktop tests on $desktop (started in ${DESKTOP_STARTED_IN}s)"
  kinds=()
  if [ -n "${DISPLAY:-}" ]; then kinds+=(x11); fi
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then kinds+=(wayland); fi
  for kind in "${kinds[@]}"; do
    if ! ZELMORA_REQUIRE_DESKTOP=1 ctest --preset asan -L desktop -R "^$kind\\." --repeat until-pass:3; then
      failed+=("$desktop ($kind)")
    fi
  done
  stop_desktops
done
# What a screen reader reads of the game: the suite reads the running game
# over at-spi2-core's accessibility bus, on an X server of its own with a
# window manager and a session bus, as a reader's desktop runs them. It is
# built only where libatspi is; a bus that does not start fails the run.
listed=$(ctest --preset asan -N -L atspi)
if ! grep -qE '^ *Test +#' <<<"$listed"; then
  echo "SKIP the screen-reader tests: they were not built (libatspi2.0-dev is missing)"
elif ! start_desktop openbox "$scratch"; then
  echo "The screen-reader tests did not run: openbox on Xvfb did not start" >&2
  failed+=("openbox for the screen reader (did not start)")
elif ! start_accessibility_bus; then
  echo "The screen-reader tests did not run: the accessibility bus did not start" >&2
  failed+=("openbox for the screen reader (no accessibility bus)")
  stop_desktops
else
  echo "Screen-reader tests on $DESKTOP_NAME with the accessibility bus"
  if ! ZELMORA_REQUIRE_DESKTOP=1 ctest --preset asan -L atspi --output-on-failure; then
    failed+=("openbox with the screen reader")
  fi
  stop_desktops
fi
if [ ${#skipped[@]} -gt 0 ]; then echo "The desktop tests did not run on: ${skipped[*]}"; fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "The desktop tests failed on: ${failed[*]}" >&2
  exit 1
fi
