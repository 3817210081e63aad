#!/usr/bin/env bash
# Builds the Debian package: the game alone, compiled with Debian's build
# flags and nothing more, stripped as Debian strips, packed by cpack. One
# commit gives the same .deb, byte for byte, whatever folders it is built in.
# Usage: scripts/package.sh [BUILD-FOLDER]  (default: build/package; the .deb
# is written there)
set -euo pipefail
# The source folder by its real path, the one dpkg-buildflags maps below.
cd -P "$(dirname "$0")/.."
. scripts/common.sh
source_dir=$PWD

ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" "${ZELMORA_PACKAGE_PACKAGES[@]}"
build=$(realpath -m "${1:-build/package}")

# Every time in the package is the last commit's unless the caller names one
# (outside a git checkout, the changelog's latest entry's): the resource
# compiler records it for each picture it compiles in, and cpack gives it to
# every file and archive member.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if [ -e "$source_dir/.git" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -STimestamp)
  fi
fi
export SOURCE_DATE_EPOCH

# Fortify, stack protector, relro, PIE and bind-now; dpkg leaves bind-now out
# unless asked for all of them. CMake reads no CPPFLAGS, so the
# preprocessor's share (_FORTIFY_SOURCE) joins the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"

# dpkg-buildflags names the source folder "." in every path the compiler
# writes down (debug information, assertion messages); the build folder gets
# one fixed name as well, wherever it lies. The debug information goes with
# the stripping, but the Build ID is taken before, over all of it.
prefix_map="-ffile-prefix-map=$build=./build"

# Build type None adds no flags of its own (Release would append -O3 and
# -DNDEBUG to Debian's -O2), as Debian's own CMake builds do. moc's files
# include each header by its path from the build folder, which would bring
# the folders' places into the debug information; with the path prefix they
# include it by its name in the include folder.
cmake -S "$source_dir" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_AUTOMOC_PATH_PREFIX=ON \
  -DZELMORA_TESTS=OFF -DZELMORA_BENCH=OFF -DZELMORA_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS $prefix_map" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
# A package is built from nothing: an earlier build in the folder may hold
# objects of other sources or settings (moc's files are not remade when only
# its options change).
cmake --build "$build" --target clean >/dev/null
cmake --build "$build" -j "$(jobs_count)"
(cd "$build" && cpack -G DEB -B "$build" >/dev/null)
ls "$build"/zelmora_*.deb
