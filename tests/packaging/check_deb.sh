#!/usr/bin/env bash
# Checks a .deb built as the README says, with Debian's build flags: what it
# holds, what it depends on, the flags it was compiled with, what the game
# imports that glibc could check, and lintian's pedantic verdict. The
# package is unpacked into a scratch folder, never installed.
# Usage: check_deb.sh BUILD-FOLDER  (the folder scripts/package.sh built the
# .deb in, with its compile_commands.json)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(ls "$build"/zelmora_*.deb)

[ "$(dpkg-deb -f "$deb" Package)" = zelmora ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "not in section games"
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 fonts-ipafont-gothic; do
  grep -q "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done
# A description line with two leading spaces would be shown as preformatted text.
! dpkg-deb -f "$deb" Description | grep -q '^  ' || fail "the description has preformatted lines"
listing=$(dpkg-deb -c "$deb")
for f in ./usr/games/zelmora ./usr/games/zelmora-stages ./usr/lib/games/zelmora/zelmora \
         ./usr/lib/games/zelmora/Stage.dat ./usr/lib/games/zelmora/zelmora.hlp \
         ./usr/share/applications/org.zelmora.Zelmora.desktop ./usr/share/doc/zelmora/copyright \
         ./usr/share/doc/zelmora/changelog.gz ./usr/share/man/man6/zelmora.6.gz; do
  grep -q " $f\( \|$\)" <<<"$listing" || fail "$f missing from the package"
done
root=$scratch/root
dpkg-deb -x "$deb" "$root"
[ "$(readlink "$root/usr/games/zelmora")" = "../lib/games/zelmora/zelmora" ] || fail "/usr/games/zelmora is not the relative link"
[ "$(readlink -f "$root/usr/games/zelmora")" = "$root/usr/lib/games/zelmora/zelmora" ] \
  || fail "packaged launcher does not resolve"
cmp -s "$root/usr/lib/games/zelmora/Stage.dat" "$source_dir/data/Stage.dat" || fail "packaged Stage.dat differs"

# The package is built with Debian's flags alone: dpkg-buildflags' compiler
# flags in every command, and no optimisation or NDEBUG of a CMake build
# type on top.
debian_flags=$(cd -P "$source_dir" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
commands=$(grep '"command":' "$build/compile_commands.json")
[ -n "$commands" ] || fail "no compile commands"
! grep -vqF -- "$debian_flags" <<<"$commands" || fail "a source is compiled without Debian's flags \"$debian_flags\""
optimisation=$(grep -o ' -O[^ ]*' <<<"$commands" | sort -u | tr -d ' ' | tr '\n' ' ')
[ "$optimisation" = "-O2 " ] || fail "the sources are compiled with $optimisation, not Debian's -O2 alone"
! grep -q -- ' -DNDEBUG' <<<"$commands" || fail "a source is compiled with -DNDEBUG, which Debian's flags do not add"

# Every source is compiled with fortification; glibc's checked variants
# stand in the game for the calls whose sizes the compiler cannot prove, and
# the plain functions glibc could check are only those listed here, which
# the compiler proves or cannot see into (Qt's and the standard library's
# copies into heap storage, the stage reader's pread at a moving offset).
fortified=$(grep -c -- '-D_FORTIFY_SOURCE=2' <<<"$commands")
compiled=$(wc -l <<<"$commands")
[ "$compiled" = "$fortified" ] || fail "$fortified of $compiled sources compiled with -D_FORTIFY_SOURCE=2"
libc=$(realpath "$(c++ -print-file-name=libc.so.6)")
checkable=$(objdump -T "$libc" | awk '{print $NF}' | sed -n 's/^__\(.*\)_chk$/\1/p' | sort -u)
[ -n "$checkable" ] || fail "no checked functions found in $libc"
imports=$(objdump -T "$root/usr/lib/games/zelmora/zelmora" | awk '/\*UND\*/ {print $NF}' | sort -u)
plain=$(grep -Fx -f <(printf '%s\n' "$checkable") <<<"$imports" | tr '\n' ' ' || true)
checked=$(grep -Fx -f <(sed 's/.*/__&_chk/' <<<"$checkable") <<<"$imports" | tr '\n' ' ' || true)
[ "$plain" = "memcpy memmove memset poll pread read " ] \
  || fail "the game imports the checkable functions \"$plain\", not just memcpy, memmove, memset, poll, pread and read"
[ -n "$checked" ] || fail "the game imports no checked function of glibc"

# Every tag lintian reports at error, warning, info or pedantic level fails;
# an override in the package covers only what its comment explains.
report=$(lintian --pedantic -I -E --fail-on none "$deb" 2>"$scratch/lintian.err") \
  || { cat "$scratch/lintian.err"; fail "lintian could not check the package"; }
printf '%s\n' "$report"
! grep -q '^[EWIP]: ' <<<"$report" || fail "lintian reports the tags above"
echo "package looks right and lintian reports nothing"
