#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with the arguments
# given (for now the headless simulator; see README).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
"$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
cd "$top"
if [ -x "$build/app/ondivex" ]; then
  exec "$build/app/ondivex" "$@"
elif [ -x "$build/tools/ondivex-sim" ]; then
  exec "$build/tools/ondivex-sim" "$@"
else
  echo "run.sh: no program is built yet" >&2
  exit 1
fi
