#!/usr/bin/env bash
# Renders the README's picture of the water, docs/water.png, with the
# headless simulator of the build in build/ (or $BUILD_DIR): an 800 x 600
# picture of the pool as the screensaver shows it, its water 256 cells
# across with the wind's ripples, after three drops and a second and a quarter of rain.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cd "$top"
"$build/tools/ondivex-sim" --grid 256x189 --velocity 0.7 --wind 1 --picture 800x600 --steps 75 \
    --rain 6 --drop 0.30,0.35 --drop 0.68,0.62 --drop 0.45,0.78 --render docs/water.png
echo "wrote docs/water.png"
