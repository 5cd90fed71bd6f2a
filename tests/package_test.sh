#!/bin/bash
# Makes the Debian packages from the build with cpack (installed under /usr)
# and checks them: the programs' package holds exactly the files a Debian
# user needs, its binaries stripped and its manual pages compressed, with a
# Depends line derived from the binaries; the library's package holds the
# headers, libraries, CMake package and pkg-config file; lintian, when
# installed, reports no error.
#   package_test.sh BUILD_DIR
# Exits 77 (skipped) when dpkg-deb or dpkg-shlibdeps is not installed.
set -u

build_dir=${1:?build folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (package dpkg-dev)"
        exit 77
    fi
done

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
[ -n "$version" ] || fail "CPackConfig.cmake names no version"
(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" \
    -D CPACK_PACKAGING_INSTALL_PREFIX=/usr) >"$work/cpack.log" 2>&1 ||
    fail "cpack -G DEB failed: $(cat "$work/cpack.log")"
programs="$work/ondivex_${version}_amd64.deb"
library="$work/ondivex-dev_${version}_amd64.deb"
for deb in "$programs" "$library"; do
    [ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$work"/*.deb 2>/dev/null)"
done

files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }

# The programs' package: these files and no others.
sort >"$work/expected" <<LIST
usr/bin/ondivex
usr/bin/ondivex-sim
usr/share/applications/ondivex.desktop
usr/share/applications/screensavers/ondivex.desktop
usr/share/doc/ondivex/changelog.gz
usr/share/doc/ondivex/copyright
usr/share/icons/hicolor/128x128/apps/ondivex.png
usr/share/icons/hicolor/256x256/apps/ondivex.png
usr/share/icons/hicolor/48x48/apps/ondivex.png
usr/share/icons/hicolor/scalable/apps/ondivex.svg
usr/share/man/man1/ondivex-sim.1.gz
usr/share/man/man1/ondivex.1.gz
usr/share/metainfo/org.ondivex.Ondivex.metainfo.xml
usr/share/ondivex/shader/clCrNiVector.fx
usr/share/ondivex/shader/clFloat.fx
usr/share/ondivex/shader/clVector.fx
usr/share/ondivex/shader/main.fx
usr/share/ondivex/textures/icon.png
usr/share/ondivex/textures/pool.png
usr/share/xscreensaver/config/ondivex.xml
LIST
files_of "$programs" >"$work/files"
diff "$work/expected" "$work/files" >"$work/difference" ||
    fail "the programs' package differs from the expected files (< missing, > extra): $(cat "$work/difference")"

[ "$(dpkg-deb -f "$programs" Package)" = ondivex ] || fail "the package is not named ondivex"
[ "$(dpkg-deb -f "$programs" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$programs" Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for library_package in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 libfreetype6 libfontconfig1 \
    libegl1 libopengl0 libx11-6; do
    grep -qxF "$library_package" <<<"$depends_names" ||
        fail "Depends lacks $library_package: $depends"
done
! grep -q -- "-dev" <<<"$depends" || fail "the programs depend on development packages: $depends"

dpkg-deb -x "$programs" "$work/root" || fail "the package does not unpack"
for program in ondivex ondivex-sim; do
    binary="$work/root/usr/bin/$program"
    readelf -S "$binary" >"$work/sections" 2>&1 || fail "$program is not an ELF file"
    ! grep -Eq '\.debug_|\.symtab' "$work/sections" ||
        fail "$program is not stripped: $(grep -E '\.debug_|\.symtab' "$work/sections" | head -3)"
done
for page in ondivex ondivex-sim; do
    gzip -t "$work/root/usr/share/man/man1/$page.1.gz" 2>/dev/null || fail "$page.1.gz is not gzip"
done
grep -q "^License: Expat" "$work/root/usr/share/doc/ondivex/copyright" ||
    fail "the copyright file names no licence"
zcat "$work/root/usr/share/doc/ondivex/changelog.gz" | head -1 | grep -q "^ondivex ($version) " ||
    fail "the changelog's first entry is not version $version"

# The library's package: its headers in their folders, the libraries, the
# CMake package and the pkg-config file; it needs the programs' media.
files_of "$library" >"$work/library-files"
for pattern in '^usr/include/ondivex/gpu_core/cl_vector\.h$' \
    '^usr/include/ondivex/gpu_solvers/cl_conj_grad_solver\.h$' \
    '^usr/include/ondivex/platform/d3d9/headless\.h$' '^usr/lib/.*libondivex_gpu_solvers\.a$' \
    '^usr/lib/.*libondivex_platform_d3d9\.a$' '^usr/lib/.*cmake/Ondivex/OndivexConfig\.cmake$' \
    '^usr/lib/.*pkgconfig/ondivex\.pc$' '^usr/share/doc/ondivex-dev/copyright$'; do
    grep -q "$pattern" "$work/library-files" || fail "the library's package has no $pattern"
done
! grep -q '^usr/bin/\|^usr/share/ondivex/' "$work/library-files" ||
    fail "the library's package holds the programs' files"
dpkg-deb -f "$library" Depends | grep -q "ondivex (= $version)" ||
    fail "the library's package does not depend on ondivex $version"

if command -v lintian >/dev/null; then
    lintian --fail-on error "$programs" "$library" >"$work/lintian" 2>&1 ||
        fail "lintian reports errors: $(grep '^E:' "$work/lintian")"
else
    echo "(lintian is not installed: not run)"
fi
echo "PASS (both packages)"
