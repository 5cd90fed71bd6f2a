#!/usr/bin/env bash
# Renders the README's picture of the water, docs/water.png, with the
# headless simulator of the build in build/ (or $BUILD_DIR): an 800 x 600
# picture of the pool, its water 512 cells across, after three drops and 120
# steps of rain.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cd "$top"
"$build/tools/ondivex-sim" --grid 512x377 --picture 800x600 --steps 120 --rain 6 \
    --drop 0.30,0.35 --drop 0.68,0.62 --drop 0.45,0.78 --render docs/water.png
echo "wrote docs/water.png"
