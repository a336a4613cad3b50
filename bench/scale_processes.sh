#!/usr/bin/env bash
# Lumbra and gkrellm with the machine's own processes and with many more.
#
#   bench/scale_processes.sh [--cases "old young"] [--extra P] [--repeats K]
#                            [--seconds N] [--rounds R] [--binary PATH]
#
# Two cases (both by default):
#   old    bench/compare_gkrellm.sh run without and with P extra idle
#          processes, started long enough before to be old to Lumbra;
#   young  Lumbra alone, its phases taking turns without and with P idle
#          processes started 3 s before a 25-second phase, while it runs
#          (a burst such as a parallel build's): bench/compare_builds.sh
#          with the binary and the binary@young, R rounds (default 4).
#          Target: its own CPU with them at most 1.3 times its CPU without.
#
# The old case:
# K repeats (default 2) of the pair, taking turns which goes first, as the
# rounds inside each comparison do. P defaults to 2000, N to 90 (long enough
# for Lumbra's once-a-minute second looks at old processes to fall inside a
# phase), R to 2. Each comparison's log is kept in build/bench-scale/.
#
# Reported for each run: Lumbra's and gkrellm's own CPU alone (scheduler run
# time; utime + stime beside it) and the whole-desktop ratio; then Lumbra's
# own CPU with the extra processes over its CPU without them, over the sums
# of all runs. Targets: that quotient at most 1.5, and the whole-desktop
# ratio to gkrellm at most 50 % both without and with them.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
extra=2000
repeats=2
compare_args=(--seconds 90 --rounds 2)
cases=(old young)
binary=$repo/build/lumbra
young_rounds=4
while (($#)); do
  case $1 in
    --cases) read -r -a cases <<<"$2"; shift 2 ;;
    --extra) extra=$2; shift 2 ;;
    --repeats) repeats=$2; shift 2 ;;
    --binary) binary=$2; compare_args+=("$1" "$2"); shift 2 ;;
    --rounds) young_rounds=$2; compare_args+=("$1" "$2"); shift 2 ;;
    --seconds) compare_args+=("$1" "$2"); shift 2 ;;
    *) echo "usage: $0 [--cases LIST] [--extra P] [--repeats K] [--seconds N] [--rounds R] [--binary PATH]" >&2; exit 2 ;;
  esac
done

out=$repo/build/bench-scale
rm -rf "$out"
mkdir -p "$out"

quotient() { (( $2 > 0 )) && printf '%d.%02d' $(( $1 / $2 )) $(( $1 * 100 / $2 % 100 )) || echo "-"; }

young_case() {
  echo "scale: young case, $extra processes started 3 s before each phase" >&2
  "$repo/bench/compare_builds.sh" --seconds 25 --rounds "$young_rounds" --young "$extra" \
    "$binary" "$binary@young" >"$out/young.log"
  cat "$out/young.log"
  # The table's last row: "| PATH@young | ... | 1.12 ( 1.10 1.15 ) |"
  local q
  q=$(grep '@young |' "$out/young.log" | sed -E 's/.*\| ([0-9.]+) \(.*/\1/')
  echo
  echo "Lumbra's own CPU with $extra young processes over without: $q; target: at most 1.3"
}

# run N LOG: one comparison with N extra processes; its summary lines stay in LOG.
run() {
  echo "scale: comparison with $1 extra processes" >&2
  "$repo/bench/compare_gkrellm.sh" "${compare_args[@]}" --peers gkrellm --extra-processes "$1" >"$2"
}

# Figures of one log: Lumbra's own CPU (us a second, scheduler and ticks),
# gkrellm's own CPU, the whole-desktop ratio in percent.
us() { awk -F. '{ printf "%d", $1 * 1000 + substr($2 "00", 1, 2) * 10 }' <<<"$1"; }
figures() {
  local line ratio
  line=$(grep '^own CPU' "$1")
  ratio=$(sed -n -E 's/^ratio Lumbra \/ gkrellm: ([0-9]+)%.*/\1/p' "$1")
  # "... Lumbra 3.41 (utime+stime 3.60), gkrellm 5.50 (utime+stime 5.80)"
  read -r l lt g gt < <(sed -E 's/.*Lumbra ([0-9.]+) \(utime\+stime ([0-9.]+)\), gkrellm ([0-9.]+) \(utime\+stime ([0-9.]+)\).*/\1 \2 \3 \4/' <<<"$line")
  echo "$(us "$l") $(us "$lt") $(us "$g") $(us "$gt") ${ratio:-0}"
}
ms() { printf '%d.%02d' $(( $1 / 1000 )) $(( $1 % 1000 / 10 )); }

old_case() {
  echo "| run | extra processes | Lumbra own | Lumbra utime+stime | gkrellm own | gkrellm utime+stime | whole-desktop ratio |"
  echo "|---|---|---|---|---|---|---|"
  sum_without=0 sum_with=0 ticks_without=0 ticks_with=0 ratios_without="" ratios_with=""
  for ((k = 1; k <= repeats; k++)); do
    if ((k % 2)); then order=(0 "$extra"); else order=("$extra" 0); fi
    for n in "${order[@]}"; do
      log=$out/run$k-extra$n.log
      run "$n" "$log"
      read -r l lt g gt ratio < <(figures "$log")
      echo "| $k | $n | $(ms "$l") ms/s | $(ms "$lt") ms/s | $(ms "$g") ms/s | $(ms "$gt") ms/s | $ratio % |"
      if ((n == 0)); then
        sum_without=$((sum_without + l)) ticks_without=$((ticks_without + lt)) ratios_without+=" $ratio%"
      else
        sum_with=$((sum_with + l)) ticks_with=$((ticks_with + lt)) ratios_with+=" $ratio%"
      fi
    done
  done
  echo
  echo "Lumbra's own CPU with $extra extra processes over without: $(quotient "$sum_with" "$sum_without")" \
    "(utime+stime: $(quotient "$ticks_with" "$ticks_without")); target: at most 1.5"
  echo "whole-desktop ratio to gkrellm without:$ratios_without; with:$ratios_with; target: at most 50 % in both"
}

for c in "${cases[@]}"; do
  case $c in
    old) old_case ;;
    young) young_case ;;
    *) echo "scale: unknown case $c (old, young)" >&2; exit 2 ;;
  esac
done
