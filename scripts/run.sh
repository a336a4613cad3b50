#!/usr/bin/env bash
# Installs what is missing for building and running, builds Lumbra (Release,
# into build/, with what installing it needs, so the README's package step
# works next) and starts it.
# Without a usable display it first brings up a virtual desktop (Xvfb +
# openbox + tint2), saves a screenshot once the window is up, and keeps the
# desktop until Lumbra ends (close its window, or press Ctrl-C here).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build
screen=${LUMBRA_SCREENSHOT:-/tmp/lumbra-screen.png}

"$repo/scripts/install-deps.sh" run

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C "$build" -j"${LUMBRA_JOBS:-$(nproc)}" lumbra lumbra_install_files
cd "$build"

# shellcheck source=desktop-lib.sh
source "$repo/scripts/desktop-lib.sh"

if desktop_usable_display; then
  if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" && ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]]; then
    # A display without a session bus: give Lumbra one of its own.
    exec dbus-run-session -- ./lumbra
  fi
  exec ./lumbra
fi

pid=""
stop_all() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  desktop_stop
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

logs=$build/run-desktop
echo "run: no usable display; starting a virtual desktop (logs in $logs)"
desktop_start "$logs"

./lumbra &
pid=$!
if python3 "$repo/scripts/xutil.py" wait-window Lumbra --pid "$pid" --timeout 60 >/dev/null; then
  import -window root "$screen"
  echo "run: Lumbra is running on the virtual display $DISPLAY."
  echo "run: screenshot of the desktop: $screen"
  echo "run: for a fresh one: DISPLAY=$DISPLAY import -window root $screen"
  echo "run: close Lumbra's window or press Ctrl-C to stop."
else
  import -window root "$screen" 2>/dev/null || true
  echo "run: Lumbra's window did not appear; desktop screenshot: $screen" >&2
fi

set +e
wait "$pid"
rc=$?
pid=""
echo "run: Lumbra exited with status $rc"
exit "$rc"
