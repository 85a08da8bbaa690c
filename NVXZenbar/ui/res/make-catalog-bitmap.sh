#!/bin/sh
# Regenerates the pictures of the catalog trees with ImageMagick (bitmap 142, 48 x 16, three
# 16 x 16 pictures: a catalog group, a group the server marks otherwise, a catalog). The
# background is RGB(1, 0, 0), the colour the trees take as transparent.
# The generated .bmp file is kept in the tree; the build does not run this.
set -e
cd "$(dirname "$0")"
convert -size 48x16 xc:'rgb(1,0,0)' -stroke '#7a5c00' \
  -fill '#f2c94c' -draw 'rectangle 1,3 6,5' -draw 'rectangle 1,5 14,13' \
  -fill '#b0b0b0' -stroke '#606060' -draw 'rectangle 17,3 22,5' -draw 'rectangle 17,5 30,13' \
  -fill white -stroke '#1565c0' -draw 'rectangle 35,1 44,14' \
  -draw 'line 37,4 42,4' -draw 'line 37,7 42,7' -draw 'line 37,10 42,10' \
  -type TrueColor BMP3:catalog_tree.bmp
