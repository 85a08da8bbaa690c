#!/bin/sh
# Regenerates the pictures of the file and folder edits' buttons with ImageMagick: the browse
# button (bitmap 186, three dots) and the open button (bitmap 185, a sheet of paper).
# The generated .bmp files are kept in the tree; the build does not run this.
set -e
cd "$(dirname "$0")"
convert -size 12x12 xc:'#d4d0c8' -fill black -stroke none \
  -draw 'rectangle 1,8 2,9' -draw 'rectangle 5,8 6,9' -draw 'rectangle 9,8 10,9' \
  -type TrueColor BMP3:edit_browse.bmp
convert -size 12x12 xc:'#d4d0c8' -fill white -stroke black -draw 'rectangle 2,0 9,11' \
  -stroke '#1565c0' -draw 'line 4,3 7,3' -draw 'line 4,5 7,5' -draw 'line 4,7 7,7' \
  -type TrueColor BMP3:edit_open.bmp
