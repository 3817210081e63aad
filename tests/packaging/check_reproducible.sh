#!/usr/bin/env bash
# Builds the .deb as the README says, checks the package (check_deb.sh), then
# builds it again, with no SOURCE_DATE_EPOCH given either time, and fails
# unless both are the same, byte for byte: once from the source
# folder into a scratch build folder, once from a copy of the source folder
# under another name and depth, into the copy's own build folder. Nothing is
# installed; everything stays in the scratch folder.
set -euo pipefail
source_dir=$(cd -P "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

package() {
  local log=$1
  shift
  env -u SOURCE_DATE_EPOCH ZELMORA_INSTALL=no "$@" >"$log" 2>&1 \
    || { cat "$log"; fail "$* failed"; }
}

package "$scratch/first.log" "$source_dir/scripts/package.sh" "$scratch/first/build"
first=$(ls "$scratch"/first/build/zelmora_*.deb)
"$(dirname "$0")/check_deb.sh" "$scratch/first/build"

# The copy holds the same files, its git folder included (it tells the
# commit's time), but none of the source folder's builds.
copy=$scratch/a-second-folder/with-a-longer-name/zelmora
mkdir -p "$copy"
tar -C "$source_dir" --anchored --exclude=./build --exclude='./build-*' -cf - . | tar -C "$copy" -xf -
package "$scratch/second.log" "$copy/scripts/package.sh"
second=$(ls "$copy"/build/package/zelmora_*.deb)

sums=$(sha256sum "$first" "$second")
printf '%s\n' "$sums"
if [ "$(cut -d' ' -f1 <<<"$sums" | sort -u | wc -l)" -ne 1 ]; then
  n=0
  mkdir "$scratch/unpacked"
  for deb in "$first" "$second"; do
    n=$((n + 1))
    dpkg-deb -R "$deb" "$scratch/unpacked/$n"
    dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time >"$scratch/unpacked/$n.listing"
  done
  diff "$scratch/unpacked/1.listing" "$scratch/unpacked/2.listing" || true
  diff -r "$scratch/unpacked/1" "$scratch/unpacked/2" || true
  fail "two builds of the same sources give different packages"
fi

# Every file in the package has the last commit's time.
if [ -e "$source_dir/.git" ]; then
  expected=$(TZ=UTC0 date -d "@$(git -C "$source_dir" log -1 --format=%ct)" '+%F %T')
  times=$(dpkg-deb --fsys-tarfile "$first" | TZ=UTC0 tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)
  [ "$times" = "$expected" ] || fail "the package's files have the times $times, not the last commit's $expected"
fi
echo "both builds give the same package"
