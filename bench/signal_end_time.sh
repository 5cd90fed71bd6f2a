#!/usr/bin/env bash
# How soon the program ends after SIGTERM at a large grid: the program is
# started in a window of a virtual screen of its own, SIGTERM is sent after
# each of the given delays (during the build of the scene, whose texture
# allocations nothing interrupts, and after it), and the seconds from the
# signal until the program has ended are printed, with the stage its trace
# had reached and the largest of them per program. Programs take turns.
#
#   bench/signal_end_time.sh PROGRAM ... -- GRID "DELAYS"
#   bench/signal_end_time.sh OLD/build/app/ondivex build/app/ondivex -- 4096 "0.3 0.6 0.9 1.2 2 4"
#
# Prefix it with `taskset -c 0,1` for a machine of two processors.
set -euo pipefail
programs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
grid=${1:-4096} delays=${2:-"0.3 0.6 0.9 1.2 2 4"}

work=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

declare -A longest
for delay in $delays; do
    for program in "${programs[@]}"; do
        "$program" "$grid" -trace -noerrormsgboxes >"$work/trace" 2>"$work/errors" &
        pid=$!
        sleep "$delay"
        stage=$(tail -1 "$work/trace" | cut -d' ' -f1)
        start=$(date +%s.%N)
        kill -TERM "$pid"
        status=0
        wait "$pid" || status=$?
        seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
        printf '%s: grid %s, SIGTERM after %s s (at "%s"): ended after %s s, status %s\n' \
            "$program" "$grid" "$delay" "$stage" "$seconds" "$status"
        longest[$program]=$(awk -v a="${longest[$program]:-0}" -v b="$seconds" 'BEGIN { print (b > a ? b : a) }')
    done
done
for program in "${programs[@]}"; do
    printf '%s: the longest end at grid %s: %s s\n' "$program" "$grid" "${longest[$program]}"
done
