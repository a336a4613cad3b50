#!/usr/bin/env bash
# The sampling tick with a screen reader's bus on: a virtual desktop, a
# private session bus with the accessibility bus on it marked on (as a
# screen reader sets org.a11y.Status IsEnabled), and build/bench_tick on the
# xcb platform there. Arguments go to the benchmark program.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/desktop-lib.sh"
desktop_start >/dev/null
bus_dir=$(mktemp -d /tmp/lumbra-a11y-bench.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  desktop_stop >/dev/null 2>&1 || true
  rm -rf "$bus_dir"
}
trap cleanup EXIT
dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus_dir/bus" &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_dir/bus"
desktop_poll test -S "$bus_dir/bus"
/usr/libexec/at-spi-bus-launcher &
pids+=($!)
status=(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>')
desktop_poll "${status[@]}" >/dev/null
QT_QPA_PLATFORM=xcb "$repo/build/bench_tick" "$@"
