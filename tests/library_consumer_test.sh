#!/bin/bash
# Installs the build into a temporary prefix and builds the two programs of
# examples/ against it as another project would: with find_package(Ondivex)
# and, for one of them, with pkg-config alone. Each must find the installed
# effects through ONDIVEX_DATA_DIR and agree with its processor-side check.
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
for file in include/ondivex/gpu_core/cl_vector.h include/ondivex/gpu_solvers/cl_conj_grad_solver.h \
    include/ondivex/platform/d3d9/headless.h "${libdir#"$prefix"/}/cmake/Ondivex/OndivexConfig.cmake"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done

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

export ONDIVEX_DATA_DIR="$prefix/share/ondivex"
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
run() {  # NAME PROGRAM EXPECTED-LINE
    (cd "$work" && timeout 60 "$2") >"$work/$1.out" 2>&1 ||
        fail "$1 failed: $(cat "$work/$1.out")"
    grep -q "$3" "$work/$1.out" || fail "$1 did not say '$3': $(cat "$work/$1.out")"
}
run add_vectors "$work/examples/add_vectors" "^a\*x + b\*y: 2048 elements"
run poisson_solve "$work/examples/poisson_solve" "^32 x 32 Poisson problem, 120 iterations"

# pkg-config alone: the flags and the libraries in link order.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs ondivex) || fail "pkg-config does not know ondivex"
[ "$(pkg-config --modversion ondivex)" = 1.2.0 ] || fail "ondivex.pc has version $(pkg-config --modversion ondivex)"
# shellcheck disable=SC2086  # the flags are words
c++ -std=c++17 -O1 $extra_flags "$source_dir/examples/add_vectors.cpp" $flags -o "$work/add_vectors_pc" \
    >"$work/pc.log" 2>&1 || fail "building with pkg-config's flags failed: $(cat "$work/pc.log")"
run add_vectors_pc "$work/add_vectors_pc" "^a\*x + b\*y: 2048 elements"
echo "PASS (the installed library builds and runs both examples)"
