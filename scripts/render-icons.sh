#!/usr/bin/env bash
# Renders the icons in packaging/icons/*.svg to the PNG sizes of the hicolor
# theme (packaging/icons/hicolor/NxN/apps/NAME.png). Run after changing an SVG
# and commit the PNG files with it; rsvg-convert comes from librsvg2-bin.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"

for svg in *.svg; do
    name="${svg%.svg}"
    for size in 16 22 24 32 48 64 128 256; do
        mkdir -p "hicolor/${size}x${size}/apps"
        rsvg-convert -w "$size" -h "$size" "$svg" -o "hicolor/${size}x${size}/apps/$name.png"
    done
done
