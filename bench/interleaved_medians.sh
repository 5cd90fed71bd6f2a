#!/usr/bin/env bash
# Runs a benchmark program under several rasteriser thread counts, the
# settings interleaved round by round, and prints each benchmark's median
# time with its range. Other work on the machine shifts single runs a lot;
# interleaving spreads that over every setting alike.
#
#   bench/interleaved_medians.sh PROGRAM ROUNDS "THREADS..." [FILTER]
#
# THREADS: values for LP_NUM_THREADS; "default" leaves it unset. FILTER: a
# --benchmark_filter expression. Run it from the repository's root.
#   bench/interleaved_medians.sh build/bench/step_bench 7 "1 default"
set -euo pipefail
[ $# -ge 3 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
program=$1 rounds=$2 settings=$3 filter=${4:-.}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
  for threads in $settings; do
    if [ "$threads" = default ]; then run=(env -u LP_NUM_THREADS "$program")
    else run=(env LP_NUM_THREADS="$threads" "$program"); fi
    # CSV rows: name, iterations, real_time, cpu_time, time_unit, ...
    "${run[@]}" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
      awk -F, -v t="$threads" '$1 ~ /^"BM_/ { gsub(/"/, "", $1); print t "," $1 "," $3 "," $5 }' >>"$results"
  done
  echo "round $round of $rounds done" >&2
done
# threads, benchmark, median, lowest, highest (in the benchmark's unit)
sort -t, -k1,1 -k2,2 -k3,3g "$results" | awk -F, '
  { key = $1 "," $2; n[key]++; v[key, n[key]] = $3; unit[key] = $4; if (!(key in seen)) { seen[key] = 1; order[++keys] = key } }
  END {
    print "threads,benchmark,median,lowest,highest,unit,runs"
    for (k = 1; k <= keys; ++k) {
      key = order[k]; c = n[key]
      median = c % 2 ? v[key, (c + 1) / 2] : (v[key, c / 2] + v[key, c / 2 + 1]) / 2
      printf "%s,%.4g,%.4g,%.4g,%s,%d\n", key, median, v[key, 1], v[key, c], unit[key], c
    }
  }'
