#!/bin/bash
# Compares the ABI of the built library with the one recorded for its SONAME
# (library/abi/libondivex.so.<major>.abi.xz, written by
# scripts/record-abi.sh) with libabigail's abidiff. Fails on an incompatible
# change (a class layout, a removed or changed function or variable) under
# the recorded SONAME; passes, and says so, when the ABI only grew (record
# it again) or the SONAME has no record yet (a new major version: record
# it).
#   abi_check.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) when libabigail is not installed or the library was
# built without debug information.
set -u

build_dir=$(cd "${1:?build folder}" && pwd) || exit 1
source_dir=$(cd "${2:?source folder}" && pwd) || exit 1
fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in abidw abidiff xz; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (abigail-tools, xz-utils)"; exit 77; }
done
. "$source_dir/scripts/abi-dump.sh"
library=$(built_library "$build_dir")
[ -n "$library" ] || fail "no built libondivex.so in $build_dir"
readelf -S "$library" | grep -q '\.debug_info' ||
    { echo "SKIP: $(basename "$library") has no debug information"; exit 77; }
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
record="$source_dir/library/abi/$soname.abi.xz"
if [ ! -f "$record" ]; then
    echo "PASS: no ABI is recorded for $soname yet, a new SONAME (scripts/record-abi.sh records it)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xz -dc "$record" >"$work/recorded.abi" || fail "$record does not decompress"
dump_abi "$build_dir" "$source_dir" "$library" >"$work/built.abi" || fail "abidw failed on $library"
abidiff "$work/recorded.abi" "$work/built.abi" >"$work/report" 2>&1
status=$?
if (( status & 8 )); then
    cat "$work/report"
    fail "the change breaks the ABI of $soname (above): keep it compatible, or give the library a new major version"
elif (( status & 3 )); then
    cat "$work/report"
    fail "abidiff could not compare the ABIs (exit code $status)"
elif (( status & 4 )); then
    head -20 "$work/report"
    echo "PASS: $soname's ABI grew compatibly (above); record it with scripts/record-abi.sh"
else
    echo "PASS: $soname's ABI is the recorded one"
fi
