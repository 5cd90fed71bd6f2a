#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $BUILD_DIR, with
# extra CMake arguments after the script's own). Quiet: the configure and
# build output goes to build.log in the build folder and is shown only when
# something fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
mkdir -p "$build"
log=$build/build.log
echo "Building in $build (log: $log)"
if ! { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" &&
       cmake --build "$build" -j"$(nproc)"; } >"$log" 2>&1; then
    cat "$log"
    echo "build.sh: the build failed (the whole output is above and in $log)" >&2
    exit 1
fi
