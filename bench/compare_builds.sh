#!/usr/bin/env bash
# Builds of Lumbra side by side on one virtual desktop (Xvfb + openbox +
# tint2): each one's own CPU and the whole desktop's above idle, in
# alternating rounds, so that an optimisation step can be told from the
# machine's drift.
#
#   bench/compare_builds.sh [--seconds N] [--rounds R] [--young P] RUN...
#
# Each RUN is the path of a lumbra binary, or PATH@young: the same binary
# with P idle processes (default 2000) started 3 s before its phase, while
# it runs, so they are young to it throughout (a parallel build's burst).
# Each round runs every RUN once for N seconds (default 30), each round
# starting with the next RUN; quotients are taken over the sums of all R
# rounds (default 4), each round's own beside them. The first RUN is the
# reference.
# CPU is the scheduler's run time of every thread (/proc/PID/task/*/schedstat).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=30
rounds=4
young=2000
runs=()
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --young) young=$2; shift 2 ;;
    -*) echo "usage: $0 [--seconds N] [--rounds R] [--young P] RUN..." >&2; exit 2 ;;
    *) runs+=("$1"); shift ;;
  esac
done
((${#runs[@]})) || { echo "usage: $0 [--seconds N] [--rounds R] [--young P] RUN..." >&2; exit 2; }

out=$repo/build/bench-builds
rm -rf "$out"
mkdir -p "$out/home/.config"
# Each binary runs from a copy of its own, beside the icons it loads.
declare -A app_of=()
for i in "${!runs[@]}"; do
  binary=${runs[i]%@young}
  [[ -x "$binary" ]] || { echo "compare: $binary not found; build first" >&2; exit 1; }
  app_of[$i]=$out/app$i
  mkdir -p "${app_of[$i]}"
  cp "$binary" "${app_of[$i]}/lumbra"
  cp "$(dirname "$binary")"/[0-9].ico "${app_of[$i]}/"
done
export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config

# shellcheck source=../scripts/desktop-lib.sh
source "$repo/scripts/desktop-lib.sh"
# shellcheck source=process_figures.sh
source "$repo/bench/process_figures.sh"
lumbra_pid=""
stop_lumbra() {
  [[ -n "$lumbra_pid" ]] || return 0
  kill -TERM "$lumbra_pid" 2>/dev/null || true
  wait "$lumbra_pid" 2>/dev/null || true
  lumbra_pid=""
}
cleanup() { stop_lumbra; stop_extra_processes; desktop_stop; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
unset DISPLAY
desktop_start "$out/desktop"
desktop_pids=("$(pid_of xvfb)" "$(pid_of tint2)" "$(pid_of openbox)")

desktop_ns() {
  local total=0 p
  for p in "${desktop_pids[@]}"; do total=$((total + $(cpu_ns "$p"))); done
  echo "$total"
}

# measure [PID]: microseconds a second of PID (or 0) and of the desktop
# over $seconds, as "own desktop".
measure() {
  local pid=${1:-} own0=0 own1=0 d0 d1 t0 t1
  [[ -n "$pid" ]] && own0=$(cpu_ns "$pid")
  d0=$(desktop_ns) t0=$(date +%s%N)
  sleep "$seconds"
  t1=$(date +%s%N) d1=$(desktop_ns)
  [[ -n "$pid" ]] && own1=$(cpu_ns "$pid")
  local wall_ms=$(( (t1 - t0) / 1000000 ))
  echo "$(( (own1 - own0) / wall_ms )) $(( (d1 - d0) / wall_ms ))"
}

sleep 3
read -r _ idle_desktop < <(measure)
echo "compare: idle desktop $idle_desktop us/s" >&2

declare -A own=() desk=()
phase() {
  local i=$1 r=$2
  (cd "${app_of[$i]}" && exec ./lumbra >"$out/lumbra$i.log" 2>&1) &
  lumbra_pid=$!
  sleep 3  # let start-up settle
  if [[ ${runs[i]} == *@young ]]; then
    local k
    for ((k = 0; k < young; k++)); do
      sleep 1000000 </dev/null >/dev/null 2>&1 &
      extra_pids+=($!)
    done
    sleep 3
  fi
  read -r own[$i.$r] desk[$i.$r] < <(measure "$lumbra_pid")
  # Above idle: what the X server, the panel and the WM spent beyond it.
  desk[$i.$r]=$(( desk[$i.$r] - idle_desktop ))
  (( desk[$i.$r] < 0 )) && desk[$i.$r]=0
  desk[$i.$r]=$(( desk[$i.$r] + own[$i.$r] ))
  stop_lumbra
  stop_extra_processes
  echo "compare: round $r, ${runs[i]}: own ${own[$i.$r]} us/s, desktop ${desk[$i.$r]} us/s" >&2
}
n=${#runs[@]}
for ((r = 1; r <= rounds; r++)); do
  for ((k = 0; k < n; k++)); do phase $(( (r - 1 + k) % n )) "$r"; done
done

ms() { printf '%d.%02d' $(( $1 / 1000 )) $(( $1 % 1000 / 10 )); }
quotient() { (( $2 > 0 )) && printf '%d.%02d' $(( $1 / $2 )) $(( $1 * 100 / $2 % 100 )) || echo "-"; }
echo "Lumbra alone, $seconds s a phase, $rounds rounds; own CPU and whole desktop above idle in ms a second"
echo
echo "| run | own CPU by round | own CPU, mean | whole desktop, mean | own over the first run (by round) |"
echo "|---|---|---|---|---|"
declare -A own_sum=() desk_sum=()
for ((i = 0; i < n; i++)); do
  own_sum[$i]=0 desk_sum[$i]=0
  for ((r = 1; r <= rounds; r++)); do
    own_sum[$i]=$(( own_sum[$i] + own[$i.$r] )) desk_sum[$i]=$(( desk_sum[$i] + desk[$i.$r] ))
  done
done
for ((i = 0; i < n; i++)); do
  each="" by=""
  for ((r = 1; r <= rounds; r++)); do
    each+=" $(ms "${own[$i.$r]}")"
    by+=" $(quotient "${own[$i.$r]}" "${own[0.$r]}")"
  done
  echo "| ${runs[i]} |$each | $(ms $(( own_sum[$i] / rounds ))) | $(ms $(( desk_sum[$i] / rounds ))) |" \
    "$(quotient "${own_sum[$i]}" "${own_sum[0]}") ($by ) |"
done
