#!/usr/bin/env bash
# Builds into build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test there. Only what the GL driver itself leaks is suppressed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=$top/build-sanitize
export BUILD_TYPE=Debug
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS="suppressions=$top/scripts/gl-driver-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$top/scripts/test.sh" -DONDIVEX_SANITIZE=ON
