#!/bin/sh
# Draws the launcher icon of Zelmora: what one click does to a solved board, a
# red cross of five tiles among blue ones, on a rounded tile of the board's green.
# Usage: make-launcher-icon.sh [FOLDER]  (default: launcher/ beside this script)
set -eu

out=${1:-$(dirname "$0")/launcher}
mkdir -p "$out"

# Each size has its own whole-pixel layout, so every tile edge is sharp and the
# green gaps stay the same width on both sides; only the round corners are
# shaded. Columns: size, empty margin, green rim, tile side, gap between tiles,
# corner radius of the green tile, corner radius of a coloured tile.
sizes='
16  0 1  4 1  3 0
32  0 2  8 2  6 1
48  1 3 12 2  8 2
64  2 3 16 3 10 2
128 4 8 32 4 20 4
'

# png SIZE MARGIN RIM TILE GAP RADIUS TILE-RADIUS FILE: each pixel's coverage
# is counted on an 8 x 8 grid of sample points in awk, written as plain-text
# PPM (colour) and PGM (opacity), and joined into a PNG that holds only IHDR,
# IDAT and IEND, so the bytes depend on this table alone.
png() {
  file=$8
  LC_ALL=C awk -v S="$1" -v M="$2" -v B="$3" -v C="$4" -v G="$5" -v R="$6" -v T="$7" \
      -v ppm="$file.ppm" -v pgm="$file.pgm" '
    function inside(px, py, x0, y0, x1, y1, r,   dx, dy) {
      if (px < x0 || px > x1 || py < y0 || py > y1) return 0
      dx = 0; dy = 0
      if (px < x0 + r) dx = x0 + r - px; else if (px > x1 - r) dx = px - (x1 - r)
      if (py < y0 + r) dy = y0 + r - py; else if (py > y1 - r) dy = py - (y1 - r)
      return dx * dx + dy * dy <= r * r
    }
    BEGIN {
      N = 8
      # The green tile, then the nine coloured tiles: red where one click on
      # the middle flips, blue on the four corners.
      for (row = 0; row < 3; row++) for (col = 0; col < 3; col++) {
        k = row * 3 + col
        x0[k] = M + B + col * (C + G); y0[k] = M + B + row * (C + G)
        red[k] = (row == 1 || col == 1)
      }
      print "P3", S, S, 255 > ppm
      print "P2", S, S, 255 > pgm
      for (y = 0; y < S; y++) for (x = 0; x < S; x++) {
        n = 0; r = 0; g = 0; b = 0
        for (j = 0; j < N; j++) for (i = 0; i < N; i++) {
          px = x + (i + 0.5) / N; py = y + (j + 0.5) / N
          if (!inside(px, py, M, M, S - M, S - M, R)) continue
          n++
          hit = -1
          for (k = 0; k < 9; k++) if (inside(px, py, x0[k], y0[k], x0[k] + C, y0[k] + C, T)) hit = k
          if (hit < 0) g += 128
          else if (red[hit]) r += 255
          else b += 255
        }
        if (n == 0) print 0, 0, 0 > ppm
        else printf "%d %d %d\n", int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5) > ppm
        print int(n * 255 / (N * N) + 0.5) > pgm
      }
    }'
  convert "$file.ppm" "$file.pgm" -alpha off -compose CopyOpacity -composite \
    -strip -define png:exclude-chunks=all -define png:bit-depth=8 -define png:color-type=6 "PNG32:$file"
  rm -f "$file.ppm" "$file.pgm"
}

echo "$sizes" | while read -r size margin rim tile gap radius tile_radius; do
  [ -n "$size" ] || continue
  png "$size" "$margin" "$rim" "$tile" "$gap" "$radius" "$tile_radius" "$out/zelmora-$size.png"
done

# The same drawing as vector shapes, on the grid of the 128-pixel picture.
echo "$sizes" | awk '$1 == 128' | {
  read -r size margin rim tile gap radius tile_radius
  {
    printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' \
      "$size" "$size" "$size" "$size"
    printf '  <rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="#008000"/>\n' \
      "$margin" "$margin" $(( size - 2 * margin )) $(( size - 2 * margin )) "$radius"
    for row in 0 1 2; do
      for col in 0 1 2; do
        colour='#0000FF'
        { [ "$row" = 1 ] || [ "$col" = 1 ]; } && colour='#FF0000'
        printf '  <rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="%s"/>\n' \
          $(( margin + rim + col * (tile + gap) )) $(( margin + rim + row * (tile + gap) )) \
          "$tile" "$tile" "$tile_radius" "$colour"
      done
    done
    printf '</svg>\n'
  } > "$out/zelmora.svg"
}
