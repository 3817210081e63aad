#!/usr/bin/env bash
# Tries the README's "Building by hand" blocks as a newcomer types them, in a
# Debian chroot that holds only the minimal base system and the packages the
# blocks name: the first block installs its packages, builds the release
# preset and starts the game (offscreen, for three seconds); the second
# installs its packages and configures the debug preset.
#
#   scripts/check-readme.sh [SUITE]     SUITE: bookworm unless told
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${ZELMORA_README_CHROOT:-}" ]; then
  ZELMORA_README_CHROOT=1 ZELMORA_CHROOT_TREE=readme exec scripts/debian-suite.sh --clean "${1:-bookworm}" -- \
    scripts/check-readme.sh
fi

# The shell blocks of the section, each a file of its own, with continued
# lines joined.
blocks=$(mktemp -d)
awk -v dir="$blocks" '
  /^## / { inside = ($0 == "## Building by hand") }
  inside && /^```sh$/ { n++; file = dir "/" n; in_block = 1; next }
  in_block && /^```$/ { in_block = 0; next }
  in_block {
    line = $0
    if (sub(/\\$/, "", line)) { pending = pending line; next }
    print pending line > file
    pending = ""
  }
' README.md
[ -s "$blocks/1" ] && [ -s "$blocks/2" ] || { echo "README.md: the section has fewer than two sh blocks" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# What apt-get asks a newcomer, answered yes; only what a block names.
installs() {
  grep -E '^apt-get install ' "$1" | sed 's/^apt-get install //'
}
run_installs() {
  local packages
  while read -r packages; do
    echo "+ apt-get install $packages"
    # shellcheck disable=SC2086 # a list of package names
    apt-get install -y -qq --no-install-recommends $packages >/dev/null
  done < <(installs "$1")
}

echo "=== The release block"
run_installs "$blocks/1"
build=$(grep -E '^cmake --preset release' "$blocks/1") || { echo "the release block builds nothing" >&2; exit 1; }
echo "+ $build"
bash -euo pipefail -c "$build"
game=$(grep -E '^build/release/forms/zelmora' "$blocks/1") || { echo "the release block starts no game" >&2; exit 1; }
echo "+ $game (offscreen, for 3 s)"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 $game || status=$?
if [ $status -ne 124 ]; then
  echo "the game ended by itself (exit $status) instead of running" >&2
  exit 1
fi

echo "=== The test block"
run_installs "$blocks/2"
configure=$(grep -oE '^cmake --preset debug' "$blocks/2") || { echo "the test block configures no debug preset" >&2; exit 1; }
echo "+ $configure"
$configure >/dev/null
echo "The README's blocks work on $(. /etc/os-release && echo "$PRETTY_NAME") with only the packages they name"
