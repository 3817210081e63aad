#!/bin/sh
# Draws the tile pictures, the title banner and the program icon of Zelmora.
# Usage: make-pictures.sh [FOLDER]  (default: the folder of this script)
set -eu

out=${1:-$(dirname "$0")}
mkdir -p "$out"

blue='#0000FF'
red='#FF0000'
purple='#9B2DB7'

# png FILE CONVERT-ARGUMENTS... writes only IHDR, IDAT and IEND: no time stamp,
# colour profile or gamma, so the bytes depend on the pixels alone and a re-run
# changes nothing.
png() {
  file=$1; shift
  convert +antialias "$@" -strip -define png:exclude-chunks=all \
    -define png:bit-depth=8 -define png:color-type=2 "PNG24:$file"
}

solid() {
  name=$1 colour=$2
  png "$out/$name.png" -size 33x33 "xc:$colour"
  png "$out/$name@2x.png" -size 66x66 "xc:$colour"
}

# A checker pattern of COLSxROWS squares of SIZE pixels, FIRST in the top-left
# corner. The pattern is drawn one pixel per square and then sampled up, which
# copies pixels and never blends two colours.
checker() {
  name=$1 cols=$2 rows=$3 size=$4 first=$5 second=$6
  for scale in 1 2; do
    suffix=; [ "$scale" = 2 ] && suffix=@2x
    png "$out/$name$suffix.png" -size 2x2 "xc:$first" -fill "$second" -draw 'point 1,0' -draw 'point 0,1' \
      -write mpr:pair +delete -size "${cols}x${rows}" tile:mpr:pair \
      -sample "$(( size * scale * 100 ))%"
  done
}

solid tile_blue "$blue"
solid tile_red "$red"
solid tile_purple "$purple"
checker banner 60 2 5 "$blue" "$red"
checker icon 4 4 8 "$red" "$blue"

# The icon once more as vector shapes: a red square with the eight blue squares
# of the pattern on it, on the same 32-unit grid as icon.png.
{
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" shape-rendering="crispEdges">\n'
  printf '  <rect width="32" height="32" fill="%s"/>\n' "$red"
  for row in 0 1 2 3; do
    for col in 0 1 2 3; do
      if [ $(( (row + col) % 2 )) = 1 ]; then
        printf '  <rect x="%d" y="%d" width="8" height="8" fill="%s"/>\n' $(( col * 8 )) $(( row * 8 )) "$blue"
      fi
    done
  done
  printf '</svg>\n'
} > "$out/icon.svg"
