#!/usr/bin/env bash
# Renders the icon's PNG sizes from icons/lorimbel.svg (needs rsvg-convert, librsvg2-bin).
# Run after a change to the drawing and commit the PNGs: the build itself needs no renderer.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" lorimbel.svg -o "lorimbel-$size.png"
done
