#!/usr/bin/env bash
# Renders resources/qelvar.svg into the PNG sizes of the hicolor icon theme
# (resources/icons/NxN/qelvar.png), kept in the source so that the build needs no SVG
# renderer. Run it after changing the SVG; needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "resources/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" resources/qelvar.svg -o "resources/icons/${size}x${size}/qelvar.png"
done
