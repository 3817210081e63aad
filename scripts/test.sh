#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzzes the stage-file reader and whole runs of
# play, then runs every test, the desktop ones on an X server with a window
# manager and on Wayland, and the screen reader's on an accessibility bus;
# then all of it once more on each other Debian release players run, in a
# chroot of it (scripts/debian-suite.sh).
#
# A step that fails is reported, the later steps still run, and the script
# fails at the end, naming every step that failed.
#
# ZELMORA_TEST_DESKTOPS: the desktops of the desktop tests ("all", the
#   default, is every desktop players run; scripts/desktop.sh).
# ZELMORA_SUITES: the other Debian releases to run the suite on ("trixie"
#   unless told; empty for none).
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/desktop.sh

ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_TEST_PACKAGES[@]}" || exit 1
jobs=$(jobs_count)
release=$(. /etc/os-release 2>/dev/null && echo "Debian ${VERSION_ID:-$VERSION_CODENAME} (${VERSION_CODENAME:-unknown})")
scratch=$(mktemp -d)
trap 'stop_desktops; rm -rf "$scratch"' EXIT

failed=()
skipped=()
# Runs one step of the suite; one that fails is remembered and the run goes on.
step() {
  local name=$1 began=$SECONDS
  shift
  echo "=== $name"
  if ! "$@"; then
    echo "FAILED: $name" >&2
    failed+=("$name")
  fi
  echo "=== $name: $((SECONDS - began)) s"
}

# The reader and the start-up checks take whatever bytes lie on disk; whole
# runs of play take a stage file and whatever a player does with it.
fuzz_stage_file() {
  cmake --preset fuzz >/dev/null &&
    cmake --build --preset fuzz -j "$jobs" --target stage_file_fuzz play_fuzz play_fuzz_seeds || return 1
  mkdir -p "$scratch/corpus"
  cp data/Stage.dat "$scratch/corpus/"
  echo "Fuzzing the stage file (${ZELMORA_FUZZ_RUNS:-200000} runs)"
  TMPDIR=$scratch build/fuzz/tests/fuzz/stage_file_fuzz -runs="${ZELMORA_FUZZ_RUNS:-200000}" -max_len=8192 \
    -print_final_stats=1 "$scratch/corpus" >"$scratch/stage.log" 2>&1
  local status=$?
  tail -n 6 "$scratch/stage.log"
  return $status
}

# The committed seed corpus is what its generator writes; the generator plays
# each seed and checks it does what its name says.
fuzz_play() {
  [ -x build/fuzz/tests/fuzz/play_fuzz ] || { echo "the play fuzzer was not built" >&2; return 1; }
  rm -rf "$scratch/seeds" "$scratch/play"
  mkdir "$scratch/seeds" "$scratch/play"
  TMPDIR=$scratch build/fuzz/tests/fuzz/play_fuzz_seeds "$scratch/seeds" || return 1
  if ! diff -r tests/fuzz/corpus "$scratch/seeds" >/dev/null; then
    echo "tests/fuzz/corpus is not what its generator writes; remake it with" >&2
    echo "  rm -rf tests/fuzz/corpus && build/fuzz/tests/fuzz/play_fuzz_seeds tests/fuzz/corpus" >&2
    return 1
  fi
  echo "Fuzzing whole runs of play (${ZELMORA_PLAY_FUZZ_RUNS:-30000} runs, from every seed)"
  if ! TMPDIR=$scratch build/fuzz/tests/fuzz/play_fuzz -runs="${ZELMORA_PLAY_FUZZ_RUNS:-30000}" -max_len=4096 \
    -entropic_scale_per_exec_time=1 -print_final_stats=1 -artifact_prefix="$scratch/" \
    "$scratch/play" tests/fuzz/corpus >"$scratch/play.log" 2>&1; then
    tail -n 40 "$scratch/play.log"
    return 1
  fi
  tail -n 6 "$scratch/play.log"
}

# Everything once more as the release preset compiles it, tests and
# benchmarks included: the optimiser brings warnings of its own. The player's
# preset keeps warnings as warnings; here, as in the other presets, they are
# errors. Its own folder, so the play command's build stays as it is.
build_release() {
  cmake --preset release -B build/release-all -DZELMORA_TESTS=ON -DZELMORA_BENCH=ON -DZELMORA_WERROR=ON >/dev/null &&
    cmake --build build/release-all -j "$jobs"
}

build_asan() {
  cmake --preset asan >/dev/null && cmake --build --preset asan -j "$jobs"
}

offscreen_tests() {
  ctest --preset asan -j "$jobs" -LE 'desktop|atspi'
}

# Frames, placement, titles and focus only show under a window manager, and
# the game runs on Wayland too: the desktop tests run on each desktop players
# run, started headless one at a time (scripts/desktop.sh), the X11 tests
# wherever there is an X display (XWayland included), the Wayland ones
# wherever there is a compositor, and must not skip. A desktop this machine
# lacks is reported as skipped, with the reason; one that does not start
# fails the run. They run after the others, one at a time: a window manager
# kept busy by the rest of the suite answers late, and a test a desktop
# answered too late for is tried up to three times.
desktop_tests() {
  local desktop=$1 kind kinds=() status=0
  if ! start_desktop "$desktop" "$scratch"; then
    echo "$desktop did not start on this machine" >&2
    return 1
  fi
  echo "Desktop tests on $desktop (started in ${DESKTOP_STARTED_IN}s)"
  if [ -n "${DISPLAY:-}" ]; then kinds+=(x11); fi
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then kinds+=(wayland); fi
  for kind in "${kinds[@]}"; do
    ZELMORA_REQUIRE_DESKTOP=1 ctest --preset asan -L desktop -R "^$kind\\." --repeat until-pass:3 --no-tests=error ||
      status=1
  done
  stop_desktops
  return $status
}

# What a screen reader reads of the game: the suite reads the running game
# over at-spi2-core's accessibility bus, on an X server of its own with a
# window manager and a session bus, as a reader's desktop runs them; and
# Orca itself, on the same bus, says what a blind player hears of two runs.
screen_reader_tests() {
  local status=0
  start_desktop openbox "$scratch" || { echo "openbox on Xvfb did not start" >&2; return 1; }
  if start_accessibility_bus; then
    echo "Screen-reader tests on $DESKTOP_NAME with the accessibility bus"
    # As on the desktops above, a test gets a second try: a reader that
    # answers the toolkit's key events late on a busy machine can lose a
    # key of a chord.
    ZELMORA_REQUIRE_DESKTOP=1 ctest --preset asan -L atspi --output-on-failure --repeat until-pass:2 --no-tests=error ||
      status=1
  else
    echo "the accessibility bus did not start" >&2
    status=1
  fi
  stop_desktops
  return $status
}

echo "Testing on $release"
step "fuzzing the stage file" fuzz_stage_file
step "fuzzing whole runs of play" fuzz_play
step "the release build" build_release
step "the sanitizers' build" build_asan
step "the offscreen tests" offscreen_tests

desktops=${ZELMORA_TEST_DESKTOPS:-all}
if [ "$desktops" = all ]; then desktops=$(desktop_players); fi
for desktop in $desktops; do
  if ! desktop_names | grep -qx -- "$desktop"; then
    echo "ZELMORA_TEST_DESKTOPS: no desktop called $desktop; scripts/desktop.sh knows: $(desktop_names | xargs)" >&2
    failed+=("desktop $desktop (unknown)")
    continue
  fi
  if reason=$(desktop_missing "$desktop"); then
    echo "SKIP the desktop tests on $reason"
    skipped+=("$desktop")
    continue
  fi
  step "the desktop tests on $desktop" desktop_tests "$desktop"
done

# The screen reader's suite is built only where libatspi is.
if ! pkg-config --exists atspi-2; then
  echo "SKIP the screen-reader tests: libatspi2.0-dev is missing"
  skipped+=("the screen reader")
else
  step "the screen-reader tests" screen_reader_tests
fi

# The other releases, each in a chroot of its own, one after the other.
# Inside one, ZELMORA_SUITE names it, and no further release is started; nor
# is the README's check, which needs only one release: a newcomer's Debian 12
# holding just the packages the README names.
if [ -z "${ZELMORA_SUITE:-}" ]; then
  step "the README's build blocks, in a clean Debian 12 chroot" scripts/check-readme.sh bookworm
  here=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  for suite in ${ZELMORA_SUITES-trixie}; do
    if [ "$suite" = "$here" ]; then
      echo "SKIP Debian $suite in a chroot: this machine runs it"
      continue
    fi
    step "Debian $suite, in a chroot" scripts/debian-suite.sh "$suite"
  done
fi

echo "=== $release: done in $SECONDS s"
if [ ${#skipped[@]} -gt 0 ]; then echo "Not run on $release: ${skipped[*]}"; fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed on $release:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
