#!/usr/bin/env bash
# Runs benchmark programs under several rasteriser thread counts, programs and
# settings interleaved round by round, and prints each benchmark's median
# time with its range. Other work on the machine shifts single runs a lot;
# interleaving spreads that over every program and setting alike.
#
#   bench/interleaved_medians.sh "PROGRAM..." ROUNDS "THREADS..." [FILTER]
#
# PROGRAM: one or more benchmark programs, e.g. the same one built from two
# commits; each runs in its repository's root (the folder above its build
# folder), where it finds that commit's shader/. THREADS: values for
# LP_NUM_THREADS; "default" leaves it unset. FILTER: a --benchmark_filter
# expression.
#   bench/interleaved_medians.sh build/bench/step_bench 7 "1 default"
#   bench/interleaved_medians.sh "../old/build/bench/step_bench build/bench/step_bench" 5 "1 8"
set -euo pipefail
[ $# -ge 3 ] || { sed -n '2,15p' "$0" >&2; exit 2; }
programs=$1 rounds=$2 settings=$3 filter=${4:-.}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
  for program in $programs; do
    path=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
    root=$(cd "$(dirname "$path")/../.." && pwd)
    label=$(basename "$root")
    for threads in $settings; do
      if [ "$threads" = default ]; then run=(env -u LP_NUM_THREADS "$path")
      else run=(env LP_NUM_THREADS="$threads" "$path"); fi
      # CSV rows: name, iterations, real_time, cpu_time, time_unit, ...
      (cd "$root" && "${run[@]}" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null) |
        awk -F, -v p="$label" -v t="$threads" \
          '$1 ~ /^"BM_/ { gsub(/"/, "", $1); print p "," t "," $1 "," $3 "," $5 }' >>"$results"
    done
  done
  echo "round $round of $rounds done" >&2
done
# program, threads, benchmark, median, lowest, highest (in the benchmark's unit)
sort -t, -k1,1 -k2,2 -k3,3 -k4,4g "$results" | awk -F, '
  { key = $1 "," $2 "," $3; n[key]++; v[key, n[key]] = $4; unit[key] = $5; if (!(key in seen)) { seen[key] = 1; order[++keys] = key } }
  END {
    print "program,threads,benchmark,median,lowest,highest,unit,runs"
    for (k = 1; k <= keys; ++k) {
      key = order[k]; c = n[key]
      median = c % 2 ? v[key, (c + 1) / 2] : (v[key, c / 2] + v[key, c / 2 + 1]) / 2
      printf "%s,%.4g,%.4g,%.4g,%s,%d\n", key, median, v[key, 1], v[key, c], unit[key], c
    }
  }'
