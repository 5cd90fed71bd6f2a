#!/usr/bin/env bash
# Installs what is missing, builds, and runs the water demo ondivex with the
# arguments given. Without a display it says so in one line and runs the
# headless simulator ondivex-sim instead (with the arguments given, or
# 100 steps at 512 x 512 and what they cost).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
"$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}

has_display() {
    [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
    [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if has_display; then
    exec "$build/app/ondivex" "$@"
fi
[ $# -eq 0 ] && set -- --stats
echo "run.sh: no display here (DISPLAY=${DISPLAY:-unset}), so the headless simulator runs: ondivex-sim $*"
exec "$build/tools/ondivex-sim" "$@"
