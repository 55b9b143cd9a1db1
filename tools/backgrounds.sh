#!/usr/bin/env bash
# Draws the shipped background designs into Backgrounds/ with ImageMagick. The files are kept in
# the repository, so the build does not need ImageMagick; run this again after changing a design.
# Patterns ("tile_NAME_light.png") repeat, so every shape that crosses an edge comes back on the
# opposite edge; landscapes ("scene_NAME_light.jpg") cover the window. Each has a "_dark" twin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/Backgrounds
mkdir -p "$out"
command -v convert >/dev/null || { echo "backgrounds.sh: ImageMagick's convert is needed" >&2; exit 1; }

# glass: faint diagonal streaks on a pale (or deep) ground, 96 px a side; the streaks lie on
# x + y = 0, 32, 64, 96, ... so they meet themselves across the edges.
glass() { # ground streak file
    local lines=""
    for k in -96 -64 -32 0 32 64 96 128 160 192; do
        lines+="line $k,96 $((k + 96)),0 "
    done
    convert -size 96x96 "xc:$1" -stroke "$2" -strokewidth 3 -draw "$lines" \
        -stroke "$2" -strokewidth 1 -draw "line -48,96 48,0 line 48,96 144,0" -strip -depth 8 -type TrueColor "$3"
}
glass '#EEF4FA' '#E4EDF6' "$out/tile_glass_light.png"
glass '#1F242B' '#272E37' "$out/tile_glass_dark.png"

# dots: small round dots in a half-drop grid, 48 px a side.
dots() { # ground dot file
    convert -size 48x48 "xc:$1" -fill "$2" -stroke none \
        -draw "circle 12,12 15,12 circle 36,36 39,36" -strip -depth 8 -type TrueColor "$3"
}
dots '#F3F1EC' '#E2DED4' "$out/tile_dots_light.png"
dots '#202020' '#2E2E2E' "$out/tile_dots_dark.png"

# dunes: a sky running into two rolling dune lines, 1600 x 1000.
dunes() { # sky-top sky-bottom far-dune near-dune file
    convert -size 1600x1000 "gradient:$1-$2" \
        -fill "$3" -stroke none -draw "path 'M 0,620 C 300,520 520,560 800,600 C 1080,640 1300,540 1600,580 L 1600,1000 L 0,1000 Z'" \
        -fill "$4" -draw "path 'M 0,780 C 260,700 600,720 900,790 C 1150,850 1400,760 1600,740 L 1600,1000 L 0,1000 Z'" \
        -blur 0x2 -strip -quality 85 "$5"
}
dunes '#DCE9F5' '#F6F1E6' '#EADCC2' '#E0CDA8' "$out/scene_dunes_light.jpg"
dunes '#0F1624' '#262233' '#2D2A33' '#38322F' "$out/scene_dunes_dark.jpg"
