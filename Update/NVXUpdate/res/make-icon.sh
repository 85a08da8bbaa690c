#!/bin/sh
# Regenerates the update module's icon with ImageMagick. The .ico file is kept in the tree;
# the build does not run this.
set -e
cd "$(dirname "$0")"
convert -size 32x32 xc:'#1f4e79' -fill white -font DejaVu-Sans-Bold -pointsize 13 \
  -gravity center -annotate 0 'UPD' /tmp/zelkupd-icon32.png
convert /tmp/zelkupd-icon32.png -resize 16x16 /tmp/zelkupd-icon16.png
convert /tmp/zelkupd-icon32.png /tmp/zelkupd-icon16.png NVXUpdate.ico
