#!/usr/bin/env bash
# The costs the rasteriser's thread rule is made of (rasterizer_threads.h),
# measured again on this build: processor time, which the rule spends, and
# wall time, which decides whether a frame holds the display's rate.
#
#   hand-off   ondivex-sim --stats on a 64 x 64 grid, whose passes are each
#              a tile or less of work: the processor and wall time a step
#              gains with W rasteriser threads over none (LP_NUM_THREADS=0,
#              the program's own thread), divided by the step's passes
#   per cell   ondivex -root on one thread at two grids on a 1280 x 1024
#              screen: the extra processor time a frame over the extra cells
#   per pixel  the rest of the frame at the smaller grid, over the screen's
#              pixels, on 1280 x 1024 and on 1920 x 1080
#
#   bench/thread_costs.sh [ROUNDS] [WORKERS...]
#   bench/thread_costs.sh 3 "2 3 4 8"
#
# Run from the repository's root with the build in build/ (BUILD_DIR
# changes it). Each figure is the median of ROUNDS interleaved rounds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
rounds=${1:-3} workers=${2:-"2 3 4 8"}
sim=$build/tools/ondivex-sim program=$build/app/ondivex
small=${SMALL_GRID:-64} large=${LARGE_GRID:-512}
steps=${STEPS:-2000}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# THREADS: "processor-µs wall-µs" of a step, after the first two.
sim_run() {
    LP_NUM_THREADS="$1" "$sim" --grid 64x64 --steps "$steps" --stats |
        sed -n 's/^time a step: \([0-9.]*\) ms wall, \([0-9.]*\) ms of processor time/\2 \1/p' |
        awk '{ print $1 * 1000, $2 * 1000 }'
}

passes=$("$sim" --grid 64x64 --steps 10 --stats | sed -n 's/^per step: \([0-9.]*\) draws.*/\1/p')
declare -A cpu=() wall=()
for ((r = 0; r < rounds; ++r)); do
    for t in 0 $workers; do
        read -r c w <<<"$(sim_run "$t")"
        cpu[$t]+="$c "
        wall[$t]+="$w "
    done
done
base_cpu=$(median <<<"${cpu[0]}") base_wall=$(median <<<"${wall[0]}")
echo "a 64 x 64 step: $passes passes, one thread ${base_cpu} µs of processor time, ${base_wall} µs wall"
for t in $workers; do
    c=$(median <<<"${cpu[$t]}") w=$(median <<<"${wall[$t]}")
    awk -v t="$t" -v c="$c" -v w="$w" -v c0="$base_cpu" -v w0="$base_wall" -v p="$passes" 'BEGIN {
        printf "hand-off with %d threads: %.1f µs of processor time a pass, %.1f µs wall (a step %.0f / %.0f µs)\n",
            t, (c - c0) / p, (w - w0) / p, c, w }'
done

# The grid's cells and the frame's processor time, one thread, on a screen.
frame_ms() {  # SCREEN GRID
    SCREEN=$1 "$top/bench/root_frame_cpu.sh" "$program" -- "$2" 0 "$rounds" |
        sed -n 's/^grid [0-9]*, .*: \([0-9.]*\) ms of processor time a frame.*/\1/p'
}
cells() {  # SCREEN GRID: the grid's cells as the program lays them on that screen
    local work
    work=$(mktemp -d)
    Xvfb -displayfd 3 -noreset -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    local xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    # The grid as laid on the water (the reset line), not as asked for.
    DISPLAY=":$(tr -d '\n' <"$work/display")" "$program" "$2" -root -trace -quitafterframe:1 |
        sed -n 's/^reset .* grid \([0-9]*\)x\([0-9]*\) .*/\1 \2/p' | head -1 | awk '{ print $1 * $2 }'
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
a=$(frame_ms 1280x1024 "$small") b=$(frame_ms 1280x1024 "$large") s=$(frame_ms 1920x1080 "$small")
ca=$(cells 1280x1024 "$small") cb=$(cells 1280x1024 "$large") cs=$(cells 1920x1080 "$small")
awk -v a="$a" -v b="$b" -v s="$s" -v ca="$ca" -v cb="$cb" -v cs="$cs" 'BEGIN {
    cell = (b - a) / (cb - ca) * 1e6                       # ns a cell
    # What is left of the frame at the smaller grid, a pixel, on each screen: the
    # rule takes the larger (a pixel costs more on the larger screen).
    small = (a - ca * cell / 1e6) / (1280 * 1024) * 1e6
    wide = (s - cs * cell / 1e6) / (1920 * 1080) * 1e6
    printf "one thread, 1280 x 1024: %.2f ms a frame at %d cells, %.2f at %d; 1920 x 1080: %.2f at %d\n", a, ca, b, cb, s, cs
    printf "per cell %.1f ns; the rest a pixel: %.2f ns on 1280 x 1024, %.2f ns on 1920 x 1080\n", cell, small, wide }'
