#!/usr/bin/env bash
# Records the ABI of the built library (libabigail's abidw, from the debug
# information of a build with -g, as scripts/build.sh makes) into
# library/abi/libondivex.so.<major>.abi.xz, which tests/abi_check.sh compares
# every build with. Run it after a change that adds to the ABI, or with a new
# SONAME; a change that breaks the ABI under the same SONAME is what the
# check is there to catch.
#   scripts/record-abi.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/abi-dump.sh"
library=$(built_library "$build")
record="$top/library/abi/$(basename "$library" | sed 's/\(\.so\.[0-9]*\).*/\1/').abi.xz"
dump_abi "$build" "$top" "$library" | xz -9 >"$record"
echo "Recorded the ABI of $(basename "$library") in ${record#"$top"/}"
