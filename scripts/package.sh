#!/usr/bin/env bash
# Builds the Debian packages: configures build-deb/ (or $BUILD_DIR) for /usr
# (Release) with the distribution's compiler and linker flags (dpkg-buildflags,
# all hardening on), builds what the packages hold, runs cpack -G DEB and
# checks the packages with lintian, pedantic tags included: any error,
# warning or pedantic tag, or any hardening tag, fails. hardening-check
# (devscripts) then checks every binary for what the flags turn on. The packages are left in the build
# folder: libondivex<major>_<version>_amd64.deb (the shared library and its
# effects), libondivex-dev_<version>_amd64.deb (for programs of your own)
# and ondivex_<version>_amd64.deb (the programs).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-deb}
"$top/scripts/install-packages.sh"
mkdir -p "$build"
log=$build/build.log

# CMake takes no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with
# the compiler's. From the source folder, which the flags map to ".". cpack
# installs without building everything first (tests, benchmarks): what the
# packages hold is built here.
# A source folder with a blank in its name cannot be mapped in a flag (CMake
# splits the flags at blanks): its paths then stay in the debug information.
options="hardening=+all"
[[ "$top" != *[[:space:]]* ]] || options+=" reproducible=-fixfilepath"
eval "$(cd "$top" && DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --export=sh)"
echo "Building the packages in $build (log: $log)"
if ! { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
             -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
             -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
             -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON &&
       cmake --build "$build" -j"$(nproc)" --target ondivex ondivex-sim ondivex_library \
             manual_pages ondivex_changelog api_reference &&
       rm -f "$build"/*.deb &&
       (cd "$build" && cpack -G DEB); } >"$log" 2>&1; then
    cat "$log"
    echo "package.sh: making the packages failed (the whole output is above and in $log)" >&2
    exit 1
fi
packages=("$build"/libondivex[0-9]*_*.deb "$build"/libondivex-dev_*.deb "$build"/ondivex_*.deb)

lintian --pedantic "${packages[@]}" >"$build/lintian.txt" 2>&1 || true
if grep -E '^[EWP]: |hardening' "$build/lintian.txt"; then
    echo "package.sh: lintian's tags are above (and in $build/lintian.txt)" >&2
    exit 1
fi
unpacked=$build/unpacked
rm -rf "$unpacked"
for deb in "${packages[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
for binary in "$unpacked"/usr/bin/* "$unpacked"/usr/lib/*/libondivex.so.*.*; do
    # Control-flow protection is not among this release's flags.
    hardening-check --nocfprotection "$binary" >"$build/hardening.txt" 2>&1 || {
        cat "$build/hardening.txt"
        echo "package.sh: $(basename "$binary") lacks hardening (above)" >&2
        exit 1
    }
done
rm -rf "$unpacked"
ls -l "${packages[@]}"
