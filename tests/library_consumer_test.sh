#!/bin/bash
# Installs the build into a temporary prefix and uses the library there as
# another project would. The prefix holds the shared library with its
# versioned names and SONAME, no static archive, and headers that each
# compile on their own with nothing but the prefix; the guide and the
# reference are installed. The two programs of examples/ build with
# find_package(Ondivex), and one of them with pkg-config alone (whose paths
# are plain absolute ones); each links the shared library and none of the
# programs' libraries (SDL2, FreeType, fontconfig), finds the effects in the
# library's data folder from the library's own file (no ONDIVEX_DATA_DIR)
# and agrees with its processor-side check. Without the effects a consumer
# gets the library's message, naming the file, the folders searched and
# ONDIVEX_DATA_DIR, and ends with its own exit code, having released
# everything.
#   library_consumer_test.sh BUILD_DIR SOURCE_DIR [FLAGS]
# FLAGS are compiler and linker flags the consumer needs besides the
# package's: those of the sanitizers the library was built with.
set -u

build_dir=$(cd "${1:?build folder}" && pwd) || exit 1
source_dir=$(cd "${2:?source folder}" && pwd) || exit 1
extra_flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
libdir=$(find "$prefix" -name ondivex.pc -printf '%h\n' | head -1)
libdir=${libdir%/pkgconfig}
[ -n "$libdir" ] || fail "no ondivex.pc installed"

# The shared library: its three names, its SONAME, and no archives.
version=$(sed -n 's/^Version: //p' "$libdir/pkgconfig/ondivex.pc")
major=${version%%.*}
[ -f "$libdir/libondivex.so.$version" ] && [ ! -L "$libdir/libondivex.so.$version" ] ||
    fail "no libondivex.so.$version in $libdir: $(ls "$libdir")"
[ "$(readlink "$libdir/libondivex.so.$major")" = "libondivex.so.$version" ] ||
    fail "libondivex.so.$major does not link to libondivex.so.$version"
[ "$(readlink "$libdir/libondivex.so")" = "libondivex.so.$major" ] ||
    fail "libondivex.so does not link to libondivex.so.$major"
readelf -d "$libdir/libondivex.so.$version" >"$work/dynamic" || fail "readelf failed"
grep -q "SONAME.*\[libondivex.so.$major\]" "$work/dynamic" ||
    fail "the SONAME is not libondivex.so.$major: $(grep SONAME "$work/dynamic")"
! grep -Eq 'NEEDED.*(SDL2|freetype|fontconfig|X11)' "$work/dynamic" ||
    fail "the library needs the programs' libraries: $(grep NEEDED "$work/dynamic")"
archives=$(find "$prefix" -name '*.a')
[ -z "$archives" ] || fail "static archives are installed: $archives"
# Nothing of the programs is exported.
nm -DC --defined-only "$libdir/libondivex.so.$version" >"$work/exports" || fail "nm failed"
! grep -Eq ' (DXUT|CDXUT|MessageBox|WaterScene|ID3DXFont|ID3DXSprite)' "$work/exports" ||
    fail "the library exports the programs' code: $(grep -E ' (DXUT|CDXUT|MessageBox|WaterScene|ID3DXFont|ID3DXSprite)' "$work/exports" | head -3)"

# Every installed header compiles on its own against the prefix alone, and
# none of the program's folders is installed.
include="$prefix/include/ondivex"
for folder in framework platform/dxut platform/win32 scene app; do
    [ ! -e "$include/$folder" ] || fail "include/ondivex/$folder is installed"
done
while IFS= read -r header; do
    # shellcheck disable=SC2086  # the flags are words
    c++ -std=c++17 -fsyntax-only $extra_flags -I"$include" -x c++ "$header" >"$work/header.log" 2>&1 ||
        fail "${header#"$include"/} does not compile on its own: $(head -5 "$work/header.log")"
done < <(find "$include" -name '*.h')

# Every installed header together with X11's and the standard library's, in
# either order, compiles without a warning under -Wall -Wextra -Wpedantic.
find "$include" -name '*.h' -printf '#include "%P"\n' | sort >"$work/library.inc"
printf '#include <X11/Xlib.h>\n#include <X11/Xmd.h>\n#include <X11/Xutil.h>\n#include <X11/Xproto.h>\n' >"$work/x11.inc"
printf '#include <bits/stdc++.h>\nint main() { return 0; }\n' >"$work/main.inc"
cat "$work/x11.inc" "$work/library.inc" "$work/main.inc" >"$work/x11_first.cpp"
cat "$work/library.inc" "$work/x11.inc" "$work/main.inc" >"$work/x11_last.cpp"
for order in x11_first x11_last; do
    # shellcheck disable=SC2086  # the flags are words
    c++ -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror $extra_flags -I"$include" \
        "$work/$order.cpp" >"$work/$order.log" 2>&1 ||
        fail "the headers with X11 ($order) do not compile cleanly: $(head -8 "$work/$order.log")"
done

# The guide, the examples and the reference, where Debian has them.
doc="$prefix/share/doc/libondivex-dev"
for file in library.md examples/CMakeLists.txt examples/add_vectors.cpp examples/poisson_solve.cpp \
    html/index.html; do
    [ -f "$doc/$file" ] || fail "share/doc/libondivex-dev/$file is not installed"
done
for topic in 'getDiagonal(d - 1)-&gt;setData' clAddendMinusProduct clEffectError clVector4 \
    'Lifetimes' ONDIVEX_DATA_DIR; do
    grep -qF "$topic" "$doc/html/index.html" || fail "the reference's main page lacks $topic"
done
grep -rqF 'addAndSubtractMultiplied' "$doc/html/classondivex_1_1clVector-members.html" ||
    fail "the reference lists no members of clVector"
! grep -rlq '<script' "$doc/html" || fail "the reference's pages load scripts: $(grep -rl '<script' "$doc/html" | head -3)"
js=$(find "$doc/html" -name '*.js')
[ -z "$js" ] || fail "the reference ships scripts: $js"

# The consumer sees nothing of the source or build tree: only the prefix.
cmake -S "$source_dir/examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" \
    >"$work/configure.log" 2>&1 ||
    fail "configuring the examples failed: $(cat "$work/configure.log")"
cmake --build "$work/examples" -j4 >"$work/build.log" 2>&1 ||
    fail "building the examples failed: $(cat "$work/build.log")"
if grep -rqF --include=flags.make --include=link.txt -e "$source_dir" -e "$build_dir" "$work/examples/CMakeFiles"; then
    fail "the examples were compiled against the source or build tree"
fi

# A consumer links the shared library alone: ldd shows it from the prefix
# and none of the programs' libraries.
headless_only() {  # PROGRAM
    readelf -d "$1" | grep NEEDED >"$work/needed"
    grep -q '\[libondivex.so.'"$major"'\]' "$work/needed" ||
        fail "$(basename "$1") does not link libondivex.so.$major: $(cat "$work/needed")"
    ldd "$1" >"$work/ldd" 2>&1 || fail "ldd $(basename "$1") failed: $(cat "$work/ldd")"
    grep -q "libondivex.so.$major => $libdir/" "$work/ldd" ||
        fail "$(basename "$1") does not load the library from the prefix: $(cat "$work/ldd")"
    ! grep -Eiq 'sdl2|freetype|fontconfig|libX11|libxcb' "$work/ldd" ||
        fail "$(basename "$1") loads the programs' libraries: $(grep -Ei 'sdl2|freetype|fontconfig|libX11|libxcb' "$work/ldd")"
}
headless_only "$work/examples/add_vectors"
headless_only "$work/examples/poisson_solve"

export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
run() {  # NAME PROGRAM EXPECTED-LINE
    (cd "$work" && unset ONDIVEX_DATA_DIR && timeout 60 "$2") >"$work/$1.out" 2>&1 ||
        fail "$1 failed: $(cat "$work/$1.out")"
    grep -q "$3" "$work/$1.out" || fail "$1 did not say '$3': $(cat "$work/$1.out")"
}
run add_vectors "$work/examples/add_vectors" "^a\*x + b\*y: 2048 elements"
run poisson_solve "$work/examples/poisson_solve" "^48 x 48 Poisson problem: converged in [0-9]* iterations"
grep -q "^40 x 32 water step (e = 3): converged in [0-9]* iterations" "$work/poisson_solve.out" ||
    fail "poisson_solve did not solve the water step: $(cat "$work/poisson_solve.out")"

# Without the effects: the library's message, the program's own exit code,
# nothing left held. The folder named by ONDIVEX_DATA_DIR is empty, the
# library's data folder is gone, and the program runs where no shader/
# folder is.
installed_data=$(sed -n 's/^datadir=//p' "$build_dir/ondivex.pc.in" | sed "s|\${prefix}|$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")|")
[ ! -e "$installed_data/shader/clVector.fx" ] ||
    fail "the effects are installed in $installed_data, so they cannot be missing"
library_data=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --variable=datadir ondivex)
[ -f "$library_data/shader/clVector.fx" ] || fail "ondivex.pc's datadir $library_data holds no effects"
mv "$library_data" "$work/hidden"
mkdir -p "$work/empty" "$work/nowhere"
for example in add_vectors poisson_solve; do
    (cd "$work/nowhere" && ONDIVEX_DATA_DIR="$work/empty" timeout 60 "$work/examples/$example") \
        >"$work/missing.out" 2>"$work/missing.err"
    status=$?
    [ "$status" = 2 ] || fail "$example without effects: exit code $status: $(cat "$work/missing.err")"
    for part in "$example: Critical Error: File 'clVector.fx' not found." "shader/clVector.fx" \
        "$work/empty/ (ONDIVEX_DATA_DIR)"; do
        grep -qF "$part" "$work/missing.err" ||
            fail "$example's message lacks \"$part\": $(cat "$work/missing.err")"
    done
    ! grep -q "still in use" "$work/missing.err" || fail "$example kept pool textures: $(cat "$work/missing.err")"
done
mv "$work/hidden" "$library_data"

# pkg-config alone: plain paths, no definitions, the shared library.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs ondivex) || fail "pkg-config does not know ondivex"
# shellcheck disable=SC2086  # the words, single-spaced
flags=$(echo $flags)
[ "$(pkg-config --modversion ondivex)" = "$version" ] || fail "ondivex.pc has version $(pkg-config --modversion ondivex)"
[ "$flags" = "-I$prefix/include/ondivex -L$libdir -londivex" ] || fail "pkg-config gives '$flags'"
[ "$(pkg-config --variable=datadir ondivex)" = "$prefix/share/libondivex$major" ] ||
    fail "pkg-config's datadir is $(pkg-config --variable=datadir ondivex)"
# shellcheck disable=SC2086  # the flags are words
c++ -std=c++17 -O1 $extra_flags "$source_dir/examples/add_vectors.cpp" $flags -Wl,-rpath,"$libdir" \
    -o "$work/add_vectors_pc" >"$work/pc.log" 2>&1 || fail "building with pkg-config's flags failed: $(cat "$work/pc.log")"
headless_only "$work/add_vectors_pc"
run add_vectors_pc "$work/add_vectors_pc" "^a\*x + b\*y: 2048 elements"
echo "PASS (the installed library builds and runs both examples, headless, and survives missing effects)"
