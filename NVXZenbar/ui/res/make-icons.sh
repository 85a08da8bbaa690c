#!/bin/sh
# Regenerates the main window's icons and the splitter cursor with ImageMagick.
# The generated .ico/.cur files are kept in the tree; the build does not run this.
set -e
cd "$(dirname "$0")"
icon() { # name background glyph
  convert -size 32x32 xc:"$2" -fill white -font DejaVu-Sans-Bold -pointsize "${4:-22}" \
    -gravity center -annotate 0 "$3" /tmp/zelk-icon32.png
  convert /tmp/zelk-icon32.png -resize 16x16 /tmp/zelk-icon16.png
  convert /tmp/zelk-icon32.png /tmp/zelk-icon16.png "$1.ico"
}
icon app         '#1f4e79' 'KV' 15
icon small       '#1f4e79' 'KV' 15
icon add_dir     '#2e7d32' '+'
icon remove_dir  '#c62828' '-'
icon update_dirs '#1565c0' 'U'
icon edit_dir    '#6d4c41' 'E'
icon find        '#6a1b9a' 'S'
icon add_list    '#2e7d32' '+'
icon remove_list '#c62828' '-'
icon update_list '#1565c0' 'Upd' 12
icon add_symbol  '#2e7d32' '+'
icon remove_symbol '#c62828' '-'
icon open_symbol '#00838f' 'C'
# Splitter cursor: a bar with two arrows, hot spot in the middle.
convert -size 32x32 xc:none -fill black -stroke white \
  -draw 'rectangle 14,4 17,27' -draw 'polygon 1,16 9,9 9,23' -draw 'polygon 30,16 22,9 22,23' \
  /tmp/zelk-cursor.png
convert /tmp/zelk-cursor.png splitter.cur
# ImageMagick writes an icon directory; make it a cursor (type 2) with hot spot 16,16.
printf '\002' | dd of=splitter.cur bs=1 seek=2 conv=notrunc 2>/dev/null
printf '\020\000\020\000' | dd of=splitter.cur bs=1 seek=10 conv=notrunc 2>/dev/null
