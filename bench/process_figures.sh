# What the comparison scripts share: a process's CPU time, this desktop's
# own processes, and the idle processes a phase starts. Sourced.

# CPU time of a process in ns: the scheduler's exact run time summed over
# its threads. utime/stime in /proc/PID/stat are sampled at the timer tick
# and overcharge programs that wake on timers, as monitors do.
cpu_ns() {
  local total=0 f v
  for f in /proc/"$1"/task/*/schedstat; do
    read -r v _ <"$f" 2>/dev/null || continue
    total=$((total + v))
  done
  echo "$total"
}

# The pid of one of this desktop's processes (scripts/desktop-lib.sh's).
pid_of() { cat "$DESKTOP_RUNTIME_DIR/$1.pid"; }

# The idle processes a phase started, in extra_pids, ended.
extra_pids=()
stop_extra_processes() {
  ((${#extra_pids[@]})) || return 0
  kill -KILL "${extra_pids[@]}" 2>/dev/null || true
  wait "${extra_pids[@]}" 2>/dev/null || true
  extra_pids=()
}
