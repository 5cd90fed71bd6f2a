# The library's ABI as libabigail sees it, for scripts/record-abi.sh and
# tests/abi_check.sh (sourced by both): the exported functions and variables
# and the types of the installed headers reachable from them, without paths
# or source locations, so that two builds of the same code give the same text.
# The debug information names the headers by their place in the source tree,
# so the installed ones are named there.

# The built libondivex.so.<major>.<minor>.<patch> of BUILD_DIR, in the
# tree's library folder.
built_library() {
    local libdir
    libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$1/CMakeCache.txt")
    find "$1/${libdir:-lib}" -maxdepth 1 -name 'libondivex.so.*.*.*' | head -1
}

# dump_abi BUILD_DIR SOURCE_DIR LIBRARY: the ABI as abidw's XML on standard
# output.
dump_abi() {
    local installed header status
    local -a public=()
    installed=$(mktemp -d)
    cmake --install "$1" --prefix "$installed" --component development >/dev/null
    while IFS= read -r header; do
        public+=(--header-file "$2/library/${header#"$installed/include/ondivex/"}")
    done < <(find "$installed/include/ondivex" -name '*.h' | sort)
    rm -rf "$installed"
    abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types "${public[@]}" "$3"
}
