#!/usr/bin/env bash
# The program as a screensaver pays for it: `ondivex -root` in a 1280 x 1024
# virtual screen of its own, its processor time a frame and its frames per
# second. Each program is run for a short and a long number of frames; the
# difference of their user and system seconds over the frames between is a
# frame's processor time without start-up, and the frames between over the
# difference of their wall times the frame rate. Programs take turns, round
# by round, and the median of the rounds is printed per program and grid.
# With -trace the long run's last frame-time line (p50 / p95 / p99) is shown.
#
#   bench/root_frame_cpu.sh "[NAME=VALUE ...] PROGRAM [ARGS]" ... -- "GRIDS" THREADS ROUNDS
#   bench/root_frame_cpu.sh "OLD/build/app/ondivex" "build/app/ondivex" -- "64 512" chosen 5
#   bench/root_frame_cpu.sh "LP_NUM_THREADS=0 build/app/ondivex" "build/app/ondivex" -- 64 chosen 5
#
# THREADS sets LP_NUM_THREADS ("chosen" leaves it unset, so the program
# chooses). SCREEN=WxH changes the screen; SHORT_FRAMES and LONG_FRAMES the
# runs.
set -euo pipefail
programs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
grids=${1:-"64 512"} threads=${2:-chosen} rounds=${3:-3}
short=${SHORT_FRAMES:-60} long=${LONG_FRAMES:-300}
screen=${SCREEN:-1280x1024}

work=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

# PROGRAM GRID FRAMES: "user system wall" of one run; its trace in $work/trace.
# PROGRAM is [NAME=VALUE ...] BINARY [ARGUMENTS]: the grid comes after the
# binary, before its own arguments.
run() {
    local words=() settings=() binary arguments=()
    read -r -a words <<<"$1"
    for word in "${words[@]}"; do
        if [ -z "${binary:-}" ] && [[ $word == *=* ]]; then settings+=("$word")
        elif [ -z "${binary:-}" ]; then binary=$word
        else arguments+=("$word"); fi
    done
    if [ "$threads" = chosen ]; then unset LP_NUM_THREADS; else export LP_NUM_THREADS=$threads; fi
    if ! /usr/bin/time -o "$work/time" -f '%U %S %e' env "${settings[@]}" "$binary" "$2" \
        "${arguments[@]}" -root -trace "-quitafterframe:$3" >"$work/trace" 2>"$work/errors"; then
        echo "$1 $2: the run failed: $(tail -n 3 "$work/errors")" >&2
        exit 1
    fi
    tail -n 1 "$work/time"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for grid in $grids; do
    declare -A cpu=() fps=() note=()
    for ((r = 0; r < rounds; ++r)); do
        for p in "${programs[@]}"; do
            a=$(run "$p" "$grid" "$short")
            b=$(run "$p" "$grid" "$long")
            read -r au as aw <<<"$a"
            read -r bu bs bw <<<"$b"
            n=$((long - short))
            cpu[$p]+="$(awk -v a="$au" -v b="$as" -v c="$bu" -v d="$bs" -v n=$n 'BEGIN { printf "%.2f ", (c + d - a - b) * 1000 / n }')"
            fps[$p]+="$(awk -v a="$aw" -v b="$bw" -v n=$n 'BEGIN { printf "%.1f ", n / (b - a) }')"
            note[$p]="$(grep -E '^frame times|^stats' "$work/trace" | tail -n 2 | tr '\n' ';')"
        done
    done
    for p in "${programs[@]}"; do
        c=$(median <<<"${cpu[$p]}") f=$(median <<<"${fps[$p]}")
        printf 'grid %s, %s: %s ms of processor time a frame, %s fps, %.2f processors (rounds: %s| %s)\n  %s\n' \
            "$grid" "$p" "$c" "$f" "$(awk -v c="$c" -v f="$f" 'BEGIN { print c * f / 1000 }')" \
            "${cpu[$p]}" "${fps[$p]}" "${note[$p]}"
    done
    unset cpu fps note
done
