#!/usr/bin/env bash
# Builds the Debian packages: configures build-deb/ for /usr (Release), builds
# what the packages hold, runs cpack -G DEB and, when lintian is installed,
# checks both packages with it. The packages are left in build-deb/:
# ondivex_<version>_amd64.deb (the programs) and ondivex-dev_<version>_amd64.deb
# (the library).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-deb}
"$top/scripts/install-packages.sh"
mkdir -p "$build"
log=$build/build.log
echo "Building the packages in $build (log: $log)"
if ! { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr &&
       cmake --build "$build" -j"$(nproc)" --target ondivex ondivex-sim gpu_solvers manual_pages \
             ondivex_changelog &&
       (cd "$build" && cpack -G DEB); } >"$log" 2>&1; then
    cat "$log"
    echo "package.sh: making the packages failed (the whole output is above and in $log)" >&2
    exit 1
fi
packages=("$build"/ondivex_*.deb "$build"/ondivex-dev_*.deb)
if command -v lintian >/dev/null; then
    lintian --fail-on error "${packages[@]}"
fi
ls -l "${packages[@]}"
