#!/usr/bin/env bash
# Lumbra beside its peer monitors (gkrellm, conky) on one virtual desktop
# (Xvfb + openbox + tint2): CPU share and memory of each monitor, the X
# server and the panel.
#
#   bench/compare_gkrellm.sh [--seconds N] [--rounds R] [--binary PATH]
#                            [--extra-processes P] [--peers "gkrellm conky"]
#
# Phases of N seconds (default 60) on the same desktop:
#   idle      nothing but the desktop (the baseline of X, panel and WM)
#   side      all the monitors together, as a person would run them
#   lumbra    Lumbra alone     } so the X server's and the panel's extra
#   gkrellm   gkrellm alone    } work can be put down to the one that
#   conky     conky alone      } caused it
# The lone phases run R times (default 3), taking turns which goes first:
# this machine's speed drifts by more than the difference being measured,
# and rounds close in time see the same drift. Ratios are taken over the
# sums of all rounds; each round's own ratio is shown too.
# Lumbra runs at its default 100 ms sampling; gkrellm at update_HZ 10;
# conky once a second in a window of its own, double-buffered, showing the
# CPU, the memory and two network graphs (received and sent).
# With --extra-processes P, P idle processes (sleep) run beside the desktop
# from before the first phase to the end, and are old (started more than
# ten seconds before) when the monitors start. bench/scale_processes.sh
# compares runs with and without them.
# CPU is the scheduler's run time of every thread (/proc/PID/task/*/schedstat)
# at the start and end of each phase; RSS is VmRSS at the end, VmHWM the peak.
# RSS counts the shared libraries (Qt's, GTK's, X's) every such program maps,
# so each monitor's anonymous memory (its own heap and stacks) and its PSS
# (shared pages divided among the processes mapping them) are given too,
# from /proc/PID/smaps_rollup at the end of its lone phase.
# Each monitor's own CPU is also given in ms a second, and as utime + stime
# (/proc/PID/stat, sampled at the timer tick) beside it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
rounds=3
binary=$repo/build/lumbra
extra_processes=0
peers=(gkrellm conky)
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --binary) binary=$2; shift 2 ;;
    --extra-processes) extra_processes=$2; shift 2 ;;
    --peers) read -r -a peers <<<"$2"; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--rounds R] [--binary PATH] [--extra-processes P] [--peers LIST]" >&2; exit 2 ;;
  esac
done
[[ -x "$binary" ]] || { echo "compare: $binary not found; build first" >&2; exit 1; }
for peer in "${peers[@]}"; do
  case $peer in
    gkrellm | conky) ;;
    *) echo "compare: unknown peer $peer (gkrellm, conky)" >&2; exit 2 ;;
  esac
  command -v "$peer" >/dev/null || { echo "compare: $peer not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

out=$repo/build/bench-compare
rm -rf "$out"
mkdir -p "$out/app" "$out/home/.config" "$out/home/.gkrellm2"
cp "$binary" "$out/app/"
cp "$(dirname "$binary")"/[0-9].ico "$out/app/"
printf 'update_HZ 10\n' > "$out/home/.gkrellm2/user-config"
# conky's two graphs follow the interface of the default route (else lo).
net_if=$(awk '$2 == "00000000" { print $1; exit }' /proc/net/route 2>/dev/null || true)
net_if=${net_if:-lo}
cat >"$out/home/conky.conf" <<EOF
conky.config = {
  out_to_x = true, out_to_console = false,
  own_window = true, own_window_type = 'normal',
  double_buffer = true, update_interval = 1,
  use_xft = true, font = 'DejaVu Sans Mono:size=8',
  minimum_width = 200, minimum_height = 120,
  background = false,
}
conky.text = [[
CPU \${cpu cpu0}% \${cpubar cpu0 6,100}
RAM \${mem} / \${memmax} \${membar 6,100}
down \${downspeed $net_if}
\${downspeedgraph $net_if 20,190}
up \${upspeed $net_if}
\${upspeedgraph $net_if 20,190}
]]
EOF
export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config

# shellcheck source=../scripts/desktop-lib.sh
source "$repo/scripts/desktop-lib.sh"
# shellcheck source=process_figures.sh
source "$repo/bench/process_figures.sh"
lumbra_pid="" gkrellm_pid="" conky_pid=""
stop_programs() {
  for p in $lumbra_pid $gkrellm_pid $conky_pid; do kill -TERM "$p" 2>/dev/null || true; done
  for p in $lumbra_pid $gkrellm_pid $conky_pid; do wait "$p" 2>/dev/null || true; done
  lumbra_pid="" gkrellm_pid="" conky_pid=""
}
cleanup() { stop_programs; stop_extra_processes; desktop_stop; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
unset DISPLAY
desktop_start "$out/desktop"

if ((extra_processes > 0)); then
  echo "compare: starting $extra_processes idle processes" >&2
  for ((i = 0; i < extra_processes; i++)); do
    sleep 1000000 </dev/null >/dev/null 2>&1 &
    extra_pids+=($!)
  done
  # Old by the time a monitor starts: Lumbra looks again at a young
  # process (at 1, 2, 4 and 8 s of age) only in its first ten seconds.
  sleep 11
fi

# This desktop's own processes (another desktop may run beside it).
xvfb=$(pid_of xvfb) panel=$(pid_of tint2) wm=$(pid_of openbox)

# utime + stime of a process in clock ticks (fields 14 and 15 of its stat;
# the name in parentheses may hold blanks, so fields count after its ')').
cpu_ticks() {
  local line rest
  read -r line <"/proc/$1/stat" 2>/dev/null || { echo 0; return; }
  rest=${line##*) }
  # shellcheck disable=SC2086
  set -- $rest
  echo $(( ${12} + ${13} ))
}
clock_ticks=$(getconf CLK_TCK)
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
hwm_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
# A line of /proc/PID/smaps_rollup in kB (Pss, Anonymous).
rollup_kb() { awk -v key="$2:" '$1 == key { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

start_lumbra() { (cd "$out/app" && exec ./"$(basename "$binary")" >"$out/lumbra.log" 2>&1) & lumbra_pid=$!; }
start_gkrellm() { gkrellm >"$out/gkrellm.log" 2>&1 & gkrellm_pid=$!; }
start_conky() { conky -c "$out/home/conky.conf" >"$out/conky.log" 2>&1 & conky_pid=$!; }

# phase NAME: measures every process of interest for $seconds.
declare -A result
phase() {
  local name=$1 names=(xvfb panel wm) pids=("$xvfb" "$panel" "$wm")
  [[ -n "$lumbra_pid" ]] && names+=(lumbra) && pids+=("$lumbra_pid")
  [[ -n "$gkrellm_pid" ]] && names+=(gkrellm) && pids+=("$gkrellm_pid")
  [[ -n "$conky_pid" ]] && names+=(conky) && pids+=("$conky_pid")
  sleep 3  # let start-up settle before measuring
  local before=() ticks_before=() i
  for i in "${!pids[@]}"; do before[i]=$(cpu_ns "${pids[i]}") ticks_before[i]=$(cpu_ticks "${pids[i]}"); done
  local t0; t0=$(date +%s%N)
  sleep "$seconds"
  local t1; t1=$(date +%s%N)
  local wall_ms=$(( (t1 - t0) / 1000000 ))
  for i in "${!pids[@]}"; do
    local used=$(( $(cpu_ns "${pids[i]}") - before[i] ))
    # CPU share in hundredths of a percent of one core.
    result[$name.${names[i]}.cpu]=$(( used / 100 / wall_ms ))
    # Own CPU in microseconds a second, from the scheduler and from the ticks.
    result[$name.${names[i]}.us]=$(( used / wall_ms ))
    result[$name.${names[i]}.tick_us]=$(( ( $(cpu_ticks "${pids[i]}") - ticks_before[i] ) * 1000000000 / clock_ticks / wall_ms ))
    result[$name.${names[i]}.rss]=$(rss_kb "${pids[i]}")
    result[$name.${names[i]}.hwm]=$(hwm_kb "${pids[i]}")
    result[$name.${names[i]}.pss]=$(rollup_kb "${pids[i]}" Pss)
    result[$name.${names[i]}.anon]=$(rollup_kb "${pids[i]}" Anonymous)
  done
  echo "phase $name done (${wall_ms} ms)" >&2
}

monitors=(lumbra "${peers[@]}")
phase idle
for m in "${monitors[@]}"; do "start_$m"; done
phase side; stop_programs
lone() { "start_$1"; phase "$1$2"; stop_programs; }
# Round r starts with the r-th monitor and goes round from there, so each
# one takes each place in the order in turn.
for ((r = 1; r <= rounds; r++)); do
  for ((i = 0; i < ${#monitors[@]}; i++)); do
    lone "${monitors[(r - 1 + i) % ${#monitors[@]}]}" "$r"
  done
done

percent() { printf '%d.%02d%%' $(( $1 / 100 )) $(( $1 % 100 )); }
v() { echo "${result[$1]:-0}"; }
echo
echo "CPU share of one core over ${seconds} s; RSS at the end (peak)"
echo
head="| phase |" rule="|---|"
for n in "${monitors[@]}" Xvfb tint2 openbox; do head+=" $n |" rule+="---|"; done
echo "$head"
echo "$rule"
phases=(idle side)
for ((r = 1; r <= rounds; r++)); do for m in "${monitors[@]}"; do phases+=("$m$r"); done; done
for p in "${phases[@]}"; do
  row="| $p |"
  for n in "${monitors[@]}" xvfb panel wm; do
    if [[ -n "${result[$p.$n.cpu]:-}" ]]; then
      row+=" $(percent "$(v "$p.$n.cpu")"), $(( $(v "$p.$n.rss") / 1024 )) MB ($(( $(v "$p.$n.hwm") / 1024 )) MB) |"
    else
      row+=" - |"
    fi
  done
  echo "$row"
done
# Whole-desktop cost: the program itself plus what the X server, the panel
# and the window manager spent beyond the idle desktop while it ran alone.
desk() {
  local p=$1 n=$2 extra=0 k
  for k in xvfb panel wm; do extra=$(( extra + $(v "$p.$k.cpu") - $(v "idle.$k.cpu") )); done
  (( extra < 0 )) && extra=0
  echo $(( $(v "$p.$n.cpu") + extra ))
}
declare -A desk_sum=()
for m in "${monitors[@]}"; do
  desk_sum[$m]=0
  for ((r = 1; r <= rounds; r++)); do desk_sum[$m]=$(( desk_sum[$m] + $(desk "$m$r" "$m") )); done
done
echo
line="whole-desktop CPU (mean of $rounds rounds):"
for m in "${monitors[@]}"; do line+=" $m $(percent $(( desk_sum[$m] / rounds )))"; done
echo "$line"
# Targets: at most a quarter of gkrellm's, and at most 0.8 of conky's.
declare -A target=([gkrellm]=25 [conky]=80)
for peer in "${peers[@]}"; do
  each=""
  for ((r = 1; r <= rounds; r++)); do
    lr=$(desk "lumbra$r" lumbra) pr=$(desk "$peer$r" "$peer")
    (( pr > 0 )) && each+=" $(( lr * 100 / pr ))%"
  done
  if (( desk_sum[$peer] > 0 )); then
    echo "ratio Lumbra / $peer: $(( desk_sum[lumbra] * 100 / desk_sum[$peer] ))% (target: at most ${target[$peer]}%); by round:$each"
  fi
done
echo "Lumbra RSS: $(( $(v lumbra1.lumbra.rss) / 1024 )) MB (target: at most 30 MB)"
# Each monitor's own CPU alone, in ms a second, and its memory in MB (means
# of the rounds).
ms() { printf '%d.%02d' $(( $1 / 1000 )) $(( $1 % 1000 / 10 )); }
mb() { printf '%d.%d' $(( $1 / 1024 )) $(( $1 % 1024 * 10 / 1024 )); }
own() {
  local n=$1 key=$2 sum=0 r
  for ((r = 1; r <= rounds; r++)); do sum=$(( sum + $(v "$n$r.$n.$key") )); done
  echo $(( sum / rounds ))
}
line="own CPU (mean of $rounds rounds, ms a second, $extra_processes extra processes):"
sep=""
for m in "${monitors[@]}"; do
  name=$m
  [[ $m == lumbra ]] && name=Lumbra
  line+="$sep $name $(ms "$(own "$m" us)") (utime+stime $(ms "$(own "$m" tick_us)"))"
  sep=","
done
echo "$line"
echo
echo "| monitor | own CPU, ms/s | whole desktop above idle, ms/s | anonymous memory | PSS | RSS |"
echo "|---|---|---|---|---|---|"
for m in "${monitors[@]}"; do
  # Hundredths of a percent of a core are 100 microseconds a second.
  echo "| $m | $(ms "$(own "$m" us)") | $(ms $(( desk_sum[$m] * 100 / rounds ))) |" \
    "$(mb "$(own "$m" anon)") MB | $(mb "$(own "$m" pss)") MB | $(mb "$(own "$m" rss)") MB |"
done
