#!/usr/bin/env bash
# The water step's processor time against a raw-GL model of the same packed
# step (a program that prints "cpu X ms/step" for "MODEL 4 f W H STEPS lean"),
# at one thread (LP_NUM_THREADS=0 for both) and at the threads ondivex-sim
# chooses for the grid, the two programs taking turns round by round. The
# simulator's figure is its --stats line "time a step", without rain (the
# model has none); both leave out their start-up.
#
#   bench/step_vs_model.sh MODEL [ROUNDS] [GRIDS]
#   bench/step_vs_model.sh ../shared/models/packed_step_model 5 "256 512 1024"
#
# Run from the repository's root with the build in build/ (BUILD_DIR
# changes it).
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
sim=${BUILD_DIR:-$top/build}/tools/ondivex-sim
model=$1 rounds=${2:-5} grids=${3:-"256 512 1024"}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
steps_for() { echo $((100 * 1024 * 1024 / ($1 * $1) + 40)); }

for grid in $grids; do
    steps=$(steps_for "$grid")
    # The simulator's own choice, as LP_NUM_THREADS takes it (1 thread: 0).
    chosen=$(env -u LP_NUM_THREADS "$sim" --grid "${grid}x$grid" --steps 3 --stats |
        sed -n 's/.*, \([0-9]*\) threads\{0,1\} (chosen.*/\1/p')
    settings=0
    [ "$chosen" != 1 ] && settings="0 $chosen"
    declare -A ours=() theirs=()
    for ((r = 0; r < rounds; ++r)); do
        for t in $settings; do
            ours[$t]+="$(LP_NUM_THREADS=$t "$sim" --grid "${grid}x$grid" --steps "$steps" --stats |
                sed -n 's/^time a step: .* ms wall, \([0-9.]*\) ms of processor time/\1/p') "
            theirs[$t]+="$(LP_NUM_THREADS=$t "$model" 4 f "$grid" "$grid" "$steps" lean |
                sed -n 's/^cpu \([0-9.]*\) ms\/step.*/\1/p') "
        done
    done
    for t in $settings; do
        o=$(median <<<"${ours[$t]}") m=$(median <<<"${theirs[$t]}")
        printf '%s², LP_NUM_THREADS=%s: step %s ms, model %s ms of processor time, ratio %s (rounds: %s| %s)\n' \
            "$grid" "$t" "$o" "$m" "$(awk -v o="$o" -v m="$m" 'BEGIN { printf "%.2f", o / m }')" \
            "${ours[$t]}" "${theirs[$t]}"
    done
    unset ours theirs
done
