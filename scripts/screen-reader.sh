#!/usr/bin/env bash
# Reads the game as a screen reader does: installs what is missing, builds
# with the sanitizers, starts openbox on Xvfb with a session bus and
# at-spi2-core's accessibility bus, and runs the tests labelled atspi (ctest
# arguments pass on, -R OneClick for one). With ZELMORA_ATSPI_DUMP=FILE the
# one-click test writes the game window's tree before and after a click.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/desktop.sh

ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_TEST_PACKAGES[@]}"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(jobs_count)"
scratch=$(mktemp -d)
trap 'stop_desktops; rm -rf "$scratch"' EXIT
start_desktop openbox "$scratch"
start_accessibility_bus
ZELMORA_REQUIRE_DESKTOP=1 ctest --preset asan -L atspi --output-on-failure "$@"
