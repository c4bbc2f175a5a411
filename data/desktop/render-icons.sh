#!/usr/bin/env bash
# Renders the icon's PNG sizes (needs rsvg-convert, librsvg2-bin): 16 to 24 px from the drawing
# made for small sizes, icons/lorimbel-small.svg, the others from icons/lorimbel.svg. Run after
# a change to a drawing and commit the PNGs: the build itself needs no renderer.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 22 24 32 48 64 128 256; do
    drawing=lorimbel.svg
    [ "$size" -le 24 ] && drawing=lorimbel-small.svg
    rsvg-convert -w "$size" -h "$size" "$drawing" -o "lorimbel-$size.png"
done
