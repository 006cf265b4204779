#!/usr/bin/env bash
# Draws docs/shapes.png: the menu, the shop, the consent panel and an ad card at three screen
# shapes, from the pictures the layout check writes. Needs a build in build/ and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh imagemagick
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy COOPDASH_LAYOUT_PICTURES="$pictures" \
  ./build/test_render --gtest_filter='*ScreensLayout*' > /dev/null || true
shapes=(Portrait540x960 Phone844x390at3x Landscape800x600)
row() {  # one screen at every shape, each fitted into the same box
  local files=() s
  for s in "${shapes[@]}"; do files+=("$pictures/${s}_$1.png"); done
  montage "${files[@]}" -tile "${#shapes[@]}x1" -geometry 480x480+12+12 -background '#20243a' \
    "$pictures/row_$1.png"
}
for screen in MenuChestReady Shop Consent InterstitialClose; do row "$screen"; done
montage "$pictures"/row_MenuChestReady.png "$pictures"/row_Shop.png "$pictures"/row_Consent.png \
  "$pictures"/row_InterstitialClose.png -tile 1x4 -geometry +0+0 -background '#20243a' docs/shapes.png
echo "wrote docs/shapes.png"
