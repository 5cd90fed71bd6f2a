#!/usr/bin/env bash
# Builds into build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test there, with the settings of sanitizer-options.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=$top/build-sanitize
export BUILD_TYPE=Debug
. "$top/scripts/sanitizer-options.sh"
"$top/scripts/test.sh" -DONDIVEX_SANITIZE=ON
