#!/bin/sh
# Regenerates the picture of the date edits' calendar button (bitmap 184) with ImageMagick.
# The generated .bmp is kept in the tree; the build does not run this.
set -e
cd "$(dirname "$0")"
convert -size 12x12 xc:'#d4d0c8' -fill white -stroke black -draw 'rectangle 0,1 11,11' \
  -fill '#c62828' -stroke '#c62828' -draw 'rectangle 1,2 10,3' \
  -fill black -stroke none \
  -draw 'point 3,6' -draw 'point 6,6' -draw 'point 9,6' \
  -draw 'point 3,9' -draw 'point 6,9' -draw 'point 9,9' \
  -type TrueColor BMP3:calendar.bmp
