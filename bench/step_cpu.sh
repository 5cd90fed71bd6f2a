#!/usr/bin/env bash
# Processor time of one water step, as a screensaver pays it: ondivex-sim run
# for a short and a long number of steps, the difference of their user and
# system seconds divided by the steps between, so start-up drops out. Each
# program given is run in turn, round by round, and the median of the rounds
# is printed per program.
#
#   bench/step_cpu.sh "PROGRAM [ARGS]" ... -- GRID THREADS ROUNDS
#   bench/step_cpu.sh "build/tools/ondivex-sim --layout 1" "build/tools/ondivex-sim" -- 512x512 1 5
#
# THREADS sets LP_NUM_THREADS ("chosen" leaves it unset, so the program
# chooses). The water rains a drop every eleven steps, as the program's.
set -euo pipefail
programs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
grid=${1:-512x512} threads=${2:-1} rounds=${3:-5}
short=${SHORT_STEPS:-30} long=${LONG_STEPS:-180}

cpu_seconds() {  # PROGRAM STEPS: user + system seconds of one run
    local out
    if [ "$threads" = chosen ]; then
        out=$( { /usr/bin/time -f '%U %S' $1 --grid "$grid" --steps "$2" --rain 10 >/dev/null; } 2>&1 | tail -n 1)
    else
        out=$( { LP_NUM_THREADS=$threads /usr/bin/time -f '%U %S' $1 --grid "$grid" --steps "$2" --rain 10 >/dev/null; } 2>&1 | tail -n 1)
    fi
    awk '{ print $1 + $2 }' <<<"$out"
}

declare -A samples
for ((r = 0; r < rounds; ++r)); do
    for p in "${programs[@]}"; do
        a=$(cpu_seconds "$p" "$short")
        b=$(cpu_seconds "$p" "$long")
        samples[$p]+="$(awk -v a="$a" -v b="$b" -v n=$((long - short)) 'BEGIN { printf "%.3f ", (b - a) * 1000 / n }')"
    done
done
for p in "${programs[@]}"; do
    # shellcheck disable=SC2086
    printf '%s: median %s ms of processor time a step (rounds: %s)\n' "$p" \
        "$(tr ' ' '\n' <<<"${samples[$p]}" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')" \
        "${samples[$p]% }"
done
