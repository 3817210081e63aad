#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the .deb, then checks
# both: the layout, the launcher link, the data beside the program, and that
# the installed desktop files still validate. Nothing outside the scratch
# folder is touched.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zelmora bin/zelmora-stages lib/zelmora/zelmora lib/zelmora/Stage.dat lib/zelmora/zelmora.hlp \
         share/applications/org.zelmora.Zelmora.desktop share/metainfo/org.zelmora.Zelmora.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.zelmora.Zelmora.svg \
         share/icons/hicolor/32x32/apps/org.zelmora.Zelmora.png \
         share/man/man6/zelmora.6 share/man/man1/zelmora-stages.1; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -L "$prefix/bin/zelmora" ] || fail "bin/zelmora is not a link"
[ "$(readlink "$prefix/bin/zelmora")" = "../lib/zelmora/zelmora" ] || fail "bin/zelmora points elsewhere"
[ "$(readlink -f "$prefix/bin/zelmora")" = "$(readlink -f "$prefix/lib/zelmora/zelmora")" ] || fail "launcher does not resolve"
[ -x "$prefix/lib/zelmora/zelmora" ] || fail "the game is not executable"
"$prefix/bin/zelmora-stages" verify "$prefix/lib/zelmora/Stage.dat" >/dev/null || fail "installed Stage.dat does not verify"
file "$prefix/share/icons/hicolor/32x32/apps/org.zelmora.Zelmora.png" | grep -q "32 x 32" || fail "icon is not 32 x 32"
desktop-file-validate "$prefix/share/applications/org.zelmora.Zelmora.desktop"
appstreamcli validate-tree --no-net "$prefix" >/dev/null || fail "installed tree does not validate"

# The .deb: built from the same tree into the scratch folder, never installed.
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/zelmora_*.deb)
dpkg-deb --info "$deb" >/dev/null
[ "$(dpkg-deb -f "$deb" Package)" = zelmora ] || fail "wrong package name"
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 fonts-ipafont-gothic; do
  grep -q "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/zelmora ./usr/bin/zelmora-stages ./usr/lib/zelmora/zelmora ./usr/lib/zelmora/Stage.dat \
         ./usr/lib/zelmora/zelmora.hlp ./usr/share/applications/org.zelmora.Zelmora.desktop; do
  grep -q " $f\( \|$\)" <<<"$listing" || fail "$f missing from the package"
done
root=$scratch/root
dpkg-deb -x "$deb" "$root"
[ "$(readlink -f "$root/usr/bin/zelmora")" = "$root/usr/lib/zelmora/zelmora" ] || fail "packaged launcher does not resolve"
cmp -s "$root/usr/lib/zelmora/Stage.dat" "$(dirname "$0")/../../data/Stage.dat" || fail "packaged Stage.dat differs"
echo "install tree and package look right"
