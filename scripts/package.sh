#!/usr/bin/env bash
# Builds the Debian package: a release tree of the game alone, compiled with
# Debian's hardening flags, stripped as Debian strips, packed by cpack.
# Usage: scripts/package.sh [BUILD-FOLDER]  (default: build/package; the .deb
# is written there)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
source_dir=$PWD

ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_PACKAGE_PACKAGES[@]}"
build=$(realpath -m "${1:-build/package}")

# Fortify, stack protector, relro, PIE and bind-now; dpkg leaves bind-now out
# unless asked for all of them. CMake reads no CPPFLAGS, so the
# preprocessor's share (_FORTIFY_SOURCE) joins the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"

cmake -S "$source_dir" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DZELMORA_TESTS=OFF -DZELMORA_BENCH=OFF -DZELMORA_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j "$(jobs_count)"
(cd "$build" && cpack -G DEB -B "$build" >/dev/null)
ls "$build"/zelmora_*.deb
