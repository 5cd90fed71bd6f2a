#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with the arguments
# given: the demo once it is built, until then the headless simulator.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
"$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
cd "$top"
if [ -x "$build/app/ondivex" ]; then
  exec "$build/app/ondivex" "$@"
elif [ -x "$build/tools/ondivex-sim" ]; then
  # Without arguments: 100 steps at 512 x 512 and what they cost.
  [ $# -eq 0 ] && set -- --stats
  exec "$build/tools/ondivex-sim" "$@"
else
  echo "run.sh: no program is built yet" >&2
  exit 1
fi
