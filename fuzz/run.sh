#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ (built in build-fuzz/, see README.md).
#
#   fuzz/run.sh [--time SECONDS] [--build DIR] [--out DIR] [TARGET...]
#       Fuzzes each target (default: all) for SECONDS (default 600), one
#       after the other, starting from its corpus in fuzz/corpus/<target>/;
#       new inputs go to OUT/<target>/corpus (default build-fuzz/fuzz-out),
#       crashes to OUT/<target>/findings. Writes OUT/summary.csv: target,
#       seconds, executions, coverage (edges), features, corpus size,
#       findings.
#
#   fuzz/run.sh --replay [--time SECONDS] [--jobs N] [--build DIR] [TARGET...]
#       Runs every input of each target's corpus once, then fuzzes it for
#       SECONDS (default 20) from there, N targets at a time (default 1); a
#       crash, a leak or a timeout fails the target. Ends with "N passed, N
#       failed" (one count a target).
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-fuzz
out=""
seconds=""
replay=0
jobs=1
targets=()
while (($#)); do
  case $1 in
    --time) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --replay) replay=1; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    -*) echo "fuzz/run.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if ((${#targets[@]} == 0)); then
  for dir in "$repo"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
if [[ -z "$seconds" ]]; then
  seconds=$((replay ? 20 : 600))
fi
out=${out:-$build/$( ((replay)) && echo fuzz-replay || echo fuzz-out )}
mkdir -p "$out"

# A slow input is a finding too: nothing here should take a second.
common=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# last_stat LOG KEY: the value of libFuzzer's final "stat::KEY: N" line.
last_stat() { sed -n -E "s/^stat::$2: *([0-9]+).*/\1/p" "$1" | tail -n 1; }
# last_progress LOG FIELD: FIELD (cov, ft, corp) of the last status line.
last_progress() { grep -E '^#[0-9]+' "$1" | tail -n 1 | sed -n -E "s/.* $2: ([0-9]+).*/\1/p"; }

passed=0
failed=0
if ((replay == 0)); then
  echo "target,seconds,executions,coverage_edges,features,corpus,findings" >"$out/summary.csv"
fi

# replay_target TARGET: its kept inputs once, then SECONDS of fuzzing from a
# scratch copy, so that the repository's corpus is not added to; one PASS
# or FAIL line.
replay_target() {
  local t=$1 bin=$build/fuzz/fuzz_$1 seeds=$repo/fuzz/corpus/$1 work=$out/$1 log
  log=$work/replay.log
  mkdir -p "$work/corpus" "$work/findings"
  rm -f "$work/findings"/*  # this run's findings only
  rm -rf "$work/corpus"/*
  if ! "$bin" "${common[@]}" -artifact_prefix="$work/findings/" "$seeds"/* >"$log" 2>&1; then
    echo "FAIL $t: an input of fuzz/corpus/$t fails (see $log)"
  elif "$bin" "${common[@]}" -max_total_time="$seconds" -artifact_prefix="$work/findings/" \
      "$work/corpus" "$seeds" >>"$log" 2>&1; then
    echo "PASS $t: corpus and ${seconds} s, $(last_stat "$log" number_of_executed_units) executions"
  else
    echo "FAIL $t: a new input fails (see $log and $work/findings/)"
  fi
}

runnable=()
for t in "${targets[@]}"; do
  if [[ ! -x "$build/fuzz/fuzz_$t" || ! -d "$repo/fuzz/corpus/$t" ]]; then
    echo "FAIL $t: $build/fuzz/fuzz_$t or $repo/fuzz/corpus/$t missing (build with -DLUMBRA_FUZZ=ON)" >&2
    failed=$((failed + 1))
  else
    runnable+=("$t")
  fi
done

if ((replay)); then
  # Each target on a processor of its own: the same seconds each, at once.
  running=0
  for t in "${runnable[@]}"; do
    if ((running >= jobs)); then
      wait -n
      running=$((running - 1))
    fi
    mkdir -p "$out/$t"
    replay_target "$t" >"$out/$t/result" &
    running=$((running + 1))
  done
  wait
  for t in "${runnable[@]}"; do
    line=$(cat "$out/$t/result" 2>/dev/null)
    echo "${line:-FAIL $t: no result}"
    if [[ "$line" == PASS\ * ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
  echo "$passed passed, $failed failed"
  ((failed == 0))
  exit
fi

for t in "${runnable[@]}"; do
  bin=$build/fuzz/fuzz_$t
  seeds=$repo/fuzz/corpus/$t
  work=$out/$t
  mkdir -p "$work/corpus" "$work/findings"
  rm -f "$work/findings"/*  # this run's findings only
  log=$work/fuzz.log
  echo "fuzzing $t for $seconds s ..."
  "$bin" "${common[@]}" -max_total_time="$seconds" -artifact_prefix="$work/findings/" \
    "$work/corpus" "$seeds" >"$log" 2>&1
  status=$?
  execs=$(last_stat "$log" number_of_executed_units)
  cov=$(last_progress "$log" cov)
  ft=$(last_progress "$log" ft)
  corp=$(find "$work/corpus" "$seeds" -type f | sort -u | wc -l)
  findings=$(find "$work/findings" -type f | wc -l)
  echo "$t,$seconds,${execs:-0},${cov:-0},${ft:-0},$corp,$findings" >>"$out/summary.csv"
  echo "  $t: ${execs:-0} executions, cov ${cov:-0}, ft ${ft:-0}, findings $findings (exit $status)"
  if ((status == 0 && findings == 0)); then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "summary: $out/summary.csv"
echo "$passed passed, $failed failed"
((failed == 0))
