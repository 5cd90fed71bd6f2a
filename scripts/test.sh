#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
"$top/scripts/build.sh" "$@"
build=${BUILD_DIR:-$top/build}
# Small grids run fastest on the software rasteriser with few threads.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
ctest --test-dir "$build" --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))"
