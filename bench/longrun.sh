#!/usr/bin/env bash
# A long real-time run of Lumbra on a fresh virtual desktop: its resident
# memory and open descriptors sampled every 10 s, written as CSV, with a
# verdict on whether they stayed flat.
#
#   bench/longrun.sh [--minutes N] [--every S] [--binary PATH] [--out DIR]
#
# Default 30 minutes, a sample every 10 s, build/lumbra, output in
# build/bench-longrun/ (longrun.csv and verdict.txt). The program samples at
# its default 100 ms throughout; every minute its window is hidden to the
# tray and shown again, so the paths of the window's coming and going run
# too. Flat means: at the end, RSS no more than kRssSlackKiB above the
# highest of the samples taken during the first 5 minutes (warm-up: fonts, the
# tray, Qt's caches), and the same number of descriptors as at minute 5.
# Exits 0 when flat, 1 when not, 2 when the run itself failed.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
minutes=30
every=10
binary=$repo/build/lumbra
out=$repo/build/bench-longrun
while (($#)); do
  case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --every) every=$2; shift 2 ;;
    --binary) binary=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--minutes N] [--every S] [--binary PATH] [--out DIR]" >&2; exit 2 ;;
  esac
done
# Growth allowed over the warm-up's highest RSS: malloc's arenas settle in
# steps of a few pages.
kRssSlackKiB=512
warmup_s=$((minutes >= 10 ? 300 : minutes * 60 / 3))

if [[ ! -x "$binary" ]]; then
  echo "longrun: $binary not found; build it first (ninja -C build lumbra)" >&2
  exit 2
fi

rm -rf "$out"
mkdir -p "$out/app" "$out/home/.config"
cp "$binary" "$out/app/"
cp "$(dirname "$binary")"/*.ico "$out/app/" 2>/dev/null || true
program=$out/app/$(basename "$binary")
csv=$out/longrun.csv
verdict=$out/verdict.txt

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
desktop_start "$out/desktop" || exit 2

(cd "$out/app" && HOME=$out/home XDG_CONFIG_HOME=$out/home/.config \
   exec "$program" >>"$out/lumbra.log" 2>&1) &
pid=$!

window=""
for ((i = 0; i < 300; i++)); do
  window=$(xdotool search --pid "$pid" --name '^Lumbra$' 2>/dev/null | head -n 1)
  [[ -n "$window" ]] && break
  sleep 0.1
done
if [[ -z "$window" ]]; then
  echo "longrun: no window (see $out/lumbra.log)" >&2
  exit 2
fi

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null; }
fd_count() { find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null; }

echo "seconds,rss_kib,fds,cpu_ticks" >"$csv"
start=$(date +%s)
end=$((start + minutes * 60))
next_toggle=$((start + 60))
while :; do
  now=$(date +%s)
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "longrun: the program ended after $((now - start)) s (see $out/lumbra.log)" | tee "$verdict" >&2
    exit 2
  fi
  echo "$((now - start)),$(rss_kib),$(fd_count),$(cpu_ticks)" >>"$csv"
  ((now >= end)) && break
  if ((now >= next_toggle)); then
    # Away to the tray and back, as a person minimising it would.
    xdotool windowminimize "$window" 2>/dev/null
    sleep 1
    xdotool windowmap "$window" windowactivate "$window" 2>/dev/null
    next_toggle=$((next_toggle + 60))
  fi
  sleep "$every"
done

python3 "$repo/scripts/xutil.py" close "$window" 2>/dev/null
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""

awk -F, -v warm="$warmup_s" -v slack="$kRssSlackKiB" -v minutes="$minutes" '
  NR == 1 { next }
  {
    t = $1; rss = $2; fds = $3
    if (first_rss == "") { first_rss = rss; first_fds = fds }
    if (t <= warm) { if (rss > warm_max) warm_max = rss; warm_fds = fds }
    if (rss > max_rss) max_rss = rss
    last_t = t; last_rss = rss; last_fds = fds; last_cpu = $4; n++
  }
  END {
    flat = (last_rss <= warm_max + slack) && (last_fds == warm_fds)
    printf "run: %d min, %d samples\n", minutes, n
    printf "rss KiB: first %d, warm-up max %d, overall max %d, last %d (allowed %d)\n",
           first_rss, warm_max, max_rss, last_rss, warm_max + slack
    printf "descriptors: first %d, after warm-up %d, last %d\n", first_fds, warm_fds, last_fds
    printf "cpu: %d ticks in %d s\n", last_cpu, last_t
    printf "verdict: %s\n", flat ? "flat" : "GROWING"
    exit flat ? 0 : 1
  }' "$csv" | tee "$verdict"
exit "${PIPESTATUS[0]}"
