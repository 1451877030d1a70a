#!/usr/bin/env bash
# Renders the game's icons with the game's own renderer: the hero at the start of a level, drawn
# headless at four times the phone's size, cut out square, given rounded corners and scaled to
# each size the desktop asks for. The PNGs are committed; run this again when the hero changes.
#   packaging/icons/make-icons.sh [path/to/punchrun]     (ImageMagick's convert is needed)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
game="${1:-$root/build/game/punchrun}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

SDL_VIDEODRIVER=offscreen "$game" --headless --fixed-dt 0.0166667 --level 2 --frames 90 \
  --width 2160 --height 3840 --screenshot "$work/frame.png" --data-dir "$work/data" >/dev/null
# The hero stands at the same place on every level's first frames: a 720-pixel square around it.
convert "$work/frame.png" -crop 720x720+760+2072 +repage "$work/square.png"
convert -size 720x720 xc:none -fill white -draw "roundrectangle 0,0 719,719 120,120" "$work/mask.png"
convert "$work/square.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/icon.png"
for size in 16 24 32 48 64 128 256 512; do
  convert "$work/icon.png" -filter Lanczos -resize "${size}x${size}" -strip "$here/punchrun-$size.png"
done
# The window's own icon, read by the game at start.
mkdir -p "$root/content/icons"
cp "$here/punchrun-128.png" "$root/content/icons/punchrun.png"
echo "icons: written to $here"
