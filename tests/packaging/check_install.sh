#!/usr/bin/env bash
# Installs the build into scratch prefixes and checks the tree: the layout, the
# launcher link, the data beside the program, the same tree under any prefix,
# compressed manual pages and changelog, a stripped install without the
# compilers' notes, and that the installed desktop files still validate.
# Nothing outside the scratch folder is touched.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in games/zelmora games/zelmora-stages \
         lib/games/zelmora/zelmora lib/games/zelmora/Stage.dat lib/games/zelmora/zelmora.hlp \
         share/applications/org.zelmora.Zelmora.desktop share/metainfo/org.zelmora.Zelmora.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.zelmora.Zelmora.svg \
         share/man/man6/zelmora.6.gz share/man/man1/zelmora-stages.1.gz \
         share/doc/zelmora/copyright share/doc/zelmora/changelog.gz share/lintian/overrides/zelmora; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 32 48 64 128; do
  icon=share/icons/hicolor/${size}x$size/apps/org.zelmora.Zelmora.png
  [ -e "$prefix/$icon" ] || fail "$icon is not installed"
  file "$prefix/$icon" | grep -q "$size x $size" || fail "$icon is not $size x $size"
done
[ ! -e "$prefix/bin" ] || fail "something is installed in bin/ instead of games/: $(ls "$prefix/bin")"
[ -L "$prefix/games/zelmora" ] || fail "games/zelmora is not a link"
[ "$(readlink "$prefix/games/zelmora")" = "../lib/games/zelmora/zelmora" ] || fail "games/zelmora points elsewhere"
[ "$(readlink -f "$prefix/games/zelmora")" = "$(readlink -f "$prefix/lib/games/zelmora/zelmora")" ] \
  || fail "launcher does not resolve"
[ -x "$prefix/lib/games/zelmora/zelmora" ] || fail "the game is not executable"
"$prefix/games/zelmora-stages" verify "$prefix/lib/games/zelmora/Stage.dat" >/dev/null \
  || fail "installed Stage.dat does not verify"
desktop-file-validate "$prefix/share/applications/org.zelmora.Zelmora.desktop"
appstreamcli validate-tree --no-net "$prefix" >/dev/null || fail "installed tree does not validate"

# Compressed as Debian wants them: gzip at its best, with no name or time in
# the header, holding the text as it is in the source.
for page in man/man6/zelmora.6 man/man1/zelmora-stages.1 doc/zelmora/changelog; do
  gz=$prefix/share/$page.gz
  file "$gz" | grep -q "max compression" || fail "$page.gz is not compressed with -9: $(file -b "$gz")"
  [ "$(od -An -tu1 -j3 -N5 "$gz" | tr -s ' ')" = " 0 0 0 0 0" ] || fail "$page.gz keeps a name or a time stamp"
  cmp -s <(gzip -dc "$gz") "$source_dir/packaging/$(basename "$page")" || fail "$page.gz differs from its source"
done

# Removing by the install manifest leaves nothing behind, the launcher link included.
# The manifest ends without a newline.
while IFS= read -r f || [ -n "$f" ]; do rm -f "$f"; done <"$build/install_manifest.txt"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "not in the install manifest: $left"

# Another prefix, the same tree.
listing() { (cd "$1" && find . -printf '%p %y %l\n' | sort); }
cmake --install "$build" --prefix "$prefix" >/dev/null
other=$scratch/elsewhere/deeper
cmake --install "$build" --prefix "$other" >/dev/null
diff <(listing "$prefix") <(listing "$other") || fail "the trees under two prefixes differ"

# A stripped install drops the symbols and what Debian's strip drops as well.
stripped=$scratch/stripped
cmake --install "$build" --prefix "$stripped" --strip >/dev/null
for program in lib/games/zelmora/zelmora games/zelmora-stages; do
  sections=$(readelf -SW "$stripped/$program")
  for section in .comment .note .symtab; do
    ! grep -q " \\$section " <<<"$sections" || fail "stripped $program keeps its $section section"
  done
done
echo "install tree looks right"
