#!/usr/bin/env bash
# Start-up time of Lumbra: from process start to its main window ("Lumbra")
# being mapped under a window manager, on a fresh virtual desktop.
#
#   bench/startup.sh [--runs N] [--binary PATH]
#
# One unmeasured warm-up run comes first (page cache, font cache), then N
# measured runs (default 10). Each run starts the program, waits for the
# mapped window, closes it the way a window manager does and waits for the
# process to end. Prints every time, the median and the minimum, in ms.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
runs=10
binary=$repo/build/lumbra
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --binary) binary=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--binary PATH]" >&2; exit 2 ;;
  esac
done

if [[ ! -x "$binary" ]]; then
  echo "startup: $binary not found; build it first (scripts/run.sh or" \
       "cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build lumbra)" >&2
  exit 1
fi

xutil=$repo/scripts/xutil.py
out=$repo/build/bench-startup
rm -rf "$out"
mkdir -p "$out/app" "$out/home/.config"
# A directory and configuration of its own: the position file lands beside
# the program and the settings under XDG_CONFIG_HOME, not in the build tree.
cp "$binary" "$out/app/"
cp "$(dirname "$binary")"/*.ico "$out/app/" 2>/dev/null || true
program=$out/app/$(basename "$binary")

# shellcheck source=../scripts/desktop-lib.sh
source "$repo/scripts/desktop-lib.sh"
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
  desktop_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
unset DISPLAY
desktop_start "$out/desktop"

# measure: prints the start-up time of one run in microseconds.
measure() {
  local ready=$out/ready seen=$out/seen t0 window t1 code
  rm -f "$ready" "$seen"
  # The watcher is up and has looked once before the clock starts, so its
  # own start-up is not counted.
  python3 "$xutil" wait-window Lumbra --timeout 60 --ready "$ready" >"$seen" &
  local watcher=$!
  desktop_poll test -e "$ready" || { echo "startup: watcher did not start" >&2; return 1; }
  t0=$(date +%s%N)
  (cd "$out/app" && HOME=$out/home XDG_CONFIG_HOME=$out/home/.config \
     exec "$program" >>"$out/lumbra.log" 2>&1) &
  pid=$!
  if ! wait "$watcher"; then
    echo "startup: no window (see $out/lumbra.log)" >&2
    return 1
  fi
  read -r window t1 <"$seen"
  python3 "$xutil" close "$window"
  code=0
  wait "$pid" || code=$?
  pid=""
  if ((code != 0)); then
    echo "startup: the program exited with $code after the close" >&2
    return 1
  fi
  echo $(((t1 - t0) / 1000))
}

measure >/dev/null
times=()
for ((i = 1; i <= runs; i++)); do
  us=$(measure)
  times+=("$us")
  printf 'run %2d: %8.1f ms\n' "$i" "$(awk -v u="$us" 'BEGIN { print u / 1000 }')"
done

printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" '
  { t[NR] = $1 }
  END {
    median = (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
    printf "start-up to mapped window over %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n",
           n, median / 1000, t[1] / 1000, t[n] / 1000
  }'
