# Timing helpers that bench/run and bench/containers share (sourced, not run). The
# measured commands take turns round after round, so that a slow spell of the machine
# falls on all of them alike; each figure is the median of its rounds, as the targets
# are set, with the best beside it.
#   needs: $work (the folder whose out* files each run removes first), $boost (array)

# once CMD...: the wall time of one run, in seconds
once() {
  rm -f "$work"/out*
  local start end
  start=$(date +%s.%N)
  "${boost[@]}" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

declare -A bench_times
# note KEY SECONDS: one more round's time of KEY
note() { bench_times[$1]+="$2 "; }
# median KEY, best KEY: of the times noted for KEY
median() {
  tr ' ' '\n' <<<"${bench_times[$1]}" | grep . | sort -g |
    awk '{ t[NR] = $1 } END { printf "%.4f\n", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}
best() { tr ' ' '\n' <<<"${bench_times[$1]}" | grep . | sort -g | head -n 1; }
