#!/bin/bash
# Makes the Debian packages with scripts/package.sh (a Release build for /usr
# with the distribution's hardening flags, in BUILD_DIR/deb; the script
# itself fails on any lintian error, warning, pedantic or hardening tag and
# on hardening-check) and checks what they hold: libondivex1 exactly the
# shared library under its SONAME and the effects it loads, with shlibs and
# an ldconfig trigger, and Depends without the programs' libraries;
# ondivex-dev the headers, the .so link, the CMake package, ondivex.pc, the
# guide, the examples and the reference, and no archive or program header;
# ondivex exactly the programs and their own media and desktop files,
# stripped, depending on libondivex1 of its version.
#   package_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) when dpkg-deb or lintian is not installed.
set -u

build_dir=$(cd "${1:?build folder}" && pwd) || exit 1
source_dir=$(cd "${2:?source folder}" && pwd) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in dpkg-deb dpkg-shlibdeps lintian hardening-check; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (packages dpkg-dev, lintian, devscripts)"
        exit 77
    fi
done

deb_dir="$build_dir/deb"
BUILD_DIR="$deb_dir" "$source_dir/scripts/package.sh" >"$work/package.log" 2>&1 ||
    fail "scripts/package.sh failed: $(tail -40 "$work/package.log")"
! grep -E '^[EWP]: ' "$deb_dir/lintian.txt" || fail "lintian tags were let through"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$deb_dir/CPackConfig.cmake")
[ -n "$version" ] || fail "CPackConfig.cmake names no version"
major=${version%%.*}
library="$deb_dir/libondivex${major}_${version}_amd64.deb"
development="$deb_dir/ondivex-dev_${version}_amd64.deb"
programs="$deb_dir/ondivex_${version}_amd64.deb"
for deb in "$library" "$development" "$programs"; do
    [ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$deb_dir"/*.deb 2>/dev/null)"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
expect_files() {  # DEB, then the expected list on standard input
    sort >"$work/expected"
    files_of "$1" >"$work/files"
    diff "$work/expected" "$work/files" >"$work/difference" ||
        fail "$(basename "$1") differs from the expected files (< missing, > extra): $(cat "$work/difference")"
}
depends_names() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//'; }

# ---- libondivex1: the library under its SONAME and its effects
expect_files "$library" <<LIST
usr/lib/$multiarch/libondivex.so.$major
usr/lib/$multiarch/libondivex.so.$version
usr/share/doc/libondivex$major/changelog.gz
usr/share/doc/libondivex$major/copyright
usr/share/ondivex/shader/clCrNiVector.fx
usr/share/ondivex/shader/clFloat.fx
usr/share/ondivex/shader/clVector.fx
LIST
[ "$(dpkg-deb -f "$library" Section)" = libs ] || fail "libondivex$major is not in section libs"
dpkg-deb -x "$library" "$work/library"
readelf -d "$work/library/usr/lib/$multiarch/libondivex.so.$version" >"$work/dynamic"
grep -q "SONAME.*\[libondivex.so.$major\]" "$work/dynamic" || fail "SONAME: $(grep SONAME "$work/dynamic")"
dpkg-deb -e "$library" "$work/control"
[ "$(cat "$work/control/shlibs")" = "libondivex $major libondivex$major (>= $version)" ] ||
    fail "shlibs: $(cat "$work/control/shlibs" 2>&1)"
[ "$(cat "$work/control/triggers")" = "activate-noawait ldconfig" ] || fail "no ldconfig trigger"
[ ! -e "$work/control/postinst" ] && [ ! -e "$work/control/postrm" ] ||
    fail "maintainer scripts besides the trigger: $(ls "$work/control")"
depends_names "$library" >"$work/library-depends"
for needed in libc6 libstdc++6 libegl1 libopengl0 libpng16-16; do
    grep -qxF "$needed" "$work/library-depends" || fail "libondivex$major's Depends lacks $needed"
done
! grep -Eq 'sdl|freetype|fontconfig|libx11|ondivex' "$work/library-depends" ||
    fail "libondivex$major depends on the programs' libraries: $(dpkg-deb -f "$library" Depends)"

# ---- ondivex-dev: what a program of one's own needs
files_of "$development" >"$work/development-files"
for pattern in "^usr/include/ondivex/gpu_core/cl_vector\.h$" \
    "^usr/include/ondivex/gpu_solvers/cl_conj_grad_solver\.h$" "^usr/include/ondivex/platform/d3d9/headless\.h$" \
    "^usr/lib/$multiarch/libondivex\.so$" "^usr/lib/$multiarch/cmake/Ondivex/OndivexConfig\.cmake$" \
    "^usr/lib/$multiarch/pkgconfig/ondivex\.pc$" "^usr/share/doc/ondivex-dev/library\.md$" \
    "^usr/share/doc/ondivex-dev/examples/add_vectors\.cpp$" "^usr/share/doc/ondivex-dev/html/index\.html$" \
    "^usr/share/doc/ondivex-dev/copyright$"; do
    grep -q "$pattern" "$work/development-files" || fail "ondivex-dev has no $pattern"
done
! grep -Eq '\.a$|\.js$|^usr/include/ondivex/(platform/(dxut|win32)|scene|app)/|^usr/bin/|^usr/share/ondivex/' \
    "$work/development-files" ||
    fail "ondivex-dev holds what it should not: $(grep -E '\.a$|\.js$|/(dxut|win32|scene|app)/|^usr/bin/|^usr/share/ondivex/' "$work/development-files" | head -5)"
[ "$(dpkg-deb -f "$development" Depends)" = "libondivex$major (= $version)" ] ||
    fail "ondivex-dev's Depends: $(dpkg-deb -f "$development" Depends)"
[ "$(dpkg-deb -f "$development" Section)" = libdevel ] || fail "ondivex-dev is not in section libdevel"
dpkg-deb -x "$development" "$work/development"
grep -qx "prefix=/usr" "$work/development/usr/lib/$multiarch/pkgconfig/ondivex.pc" ||
    fail "ondivex.pc: $(head -4 "$work/development/usr/lib/$multiarch/pkgconfig/ondivex.pc")"
! grep -q '\.\.' "$work/development/usr/lib/$multiarch/pkgconfig/ondivex.pc" || fail "ondivex.pc has '..' paths"

# ---- ondivex: these files and no others
expect_files "$programs" <<LIST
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
usr/share/metainfo/org.ondivex.ondivex.metainfo.xml
usr/share/ondivex/screenshots/water.png
usr/share/ondivex/shader/levels.fx
usr/share/ondivex/shader/main.fx
usr/share/ondivex/textures/icon.png
usr/share/ondivex/textures/pool.png
usr/share/xscreensaver/config/ondivex.xml
LIST
[ "$(dpkg-deb -f "$programs" Package)" = ondivex ] || fail "the package is not named ondivex"
[ "$(dpkg-deb -f "$programs" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$programs" Depends)
grep -qF "libondivex$major (= $version)" <<<"$depends" || fail "ondivex does not depend on libondivex$major $version: $depends"
depends_names "$programs" >"$work/program-depends"
for needed in libc6 libstdc++6 libsdl2-2.0-0 libfreetype6 libfontconfig1 libegl1 libx11-6; do
    grep -qxF "$needed" "$work/program-depends" || fail "ondivex's Depends lacks $needed: $depends"
done
! grep -q -- "-dev" <<<"$depends" || fail "the programs depend on development packages: $depends"

dpkg-deb -x "$programs" "$work/root" || fail "the package does not unpack"
for binary in "$work/root/usr/bin/ondivex" "$work/root/usr/bin/ondivex-sim" \
    "$work/library/usr/lib/$multiarch/libondivex.so.$version"; do
    readelf -S "$binary" >"$work/sections" 2>&1 || fail "$(basename "$binary") is not an ELF file"
    ! grep -Eq '\.debug_|\.symtab' "$work/sections" || fail "$(basename "$binary") is not stripped"
    ! readelf -d "$binary" | grep -E 'R(UN)?PATH' | grep -qv ORIGIN ||
        fail "$(basename "$binary") has a search path: $(readelf -d "$binary" | grep -E 'R(UN)?PATH')"
done
readelf -d "$work/root/usr/bin/ondivex-sim" | grep -q "NEEDED.*\[libondivex.so.$major\]" ||
    fail "ondivex-sim does not link libondivex.so.$major"
for page in ondivex ondivex-sim; do
    gzip -t "$work/root/usr/share/man/man1/$page.1.gz" 2>/dev/null || fail "$page.1.gz is not gzip"
done
grep -q "^License: Expat" "$work/root/usr/share/doc/ondivex/copyright" || fail "the copyright file names no licence"
zcat "$work/root/usr/share/doc/ondivex/changelog.gz" | head -1 | grep -q "^ondivex ($version) " ||
    fail "the changelog's first entry is not version $version"
echo "PASS (the three packages, lintian-clean and hardened)"
