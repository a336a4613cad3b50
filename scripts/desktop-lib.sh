# shellcheck shell=bash
# Virtual desktop for running and testing Lumbra without a screen:
# Xvfb + a session D-Bus + openbox + tint2 (taskbar and system tray).
#
#   source scripts/desktop-lib.sh
#   trap desktop_stop EXIT
#   desktop_start "$logdir"     # exports DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR
#   ...
#   desktop_stop                # also safe to call twice
#
# Every process runs in a process group of its own, so stopping kills
# whatever it spawned too. Readiness is polled, never waited out.

DESKTOP_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DESKTOP_PGIDS=()
DESKTOP_RUNTIME_DIR=""
DESKTOP_LOG_DIR=""
DESKTOP_GEOMETRY=${DESKTOP_GEOMETRY:-1024x768x24}
# Upper bound for each readiness poll, in tenths of a second.
DESKTOP_TIMEOUT_DS=${DESKTOP_TIMEOUT_DS:-150}

desktop_log() { echo "desktop: $*" >&2; }

# True when $DISPLAY names an X server that answers.
desktop_usable_display() {
  [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1
}

# Polls "$@" every 0.1 s until it succeeds or the time limit passes.
desktop_poll() {
  local i
  for ((i = 0; i < DESKTOP_TIMEOUT_DS; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# desktop_spawn NAME CMD...: starts CMD as the leader of a new session and
# process group, logs to $DESKTOP_LOG_DIR/NAME.log, and remembers the group.
desktop_spawn() {
  local name=$1; shift
  local pidfile="$DESKTOP_RUNTIME_DIR/$name.pid"
  rm -f "$pidfile"
  # setsid -f always forks, so the child is a session leader whatever the
  # caller's job control; it reports its own pid before exec keeps it.
  setsid -f sh -c 'echo $$ >"$0.tmp" && mv "$0.tmp" "$0" && exec "$@"' \
    "$pidfile" "$@" </dev/null >>"$DESKTOP_LOG_DIR/$name.log" 2>&1
  if ! desktop_poll test -s "$pidfile"; then
    desktop_log "$name did not start"
    return 1
  fi
  DESKTOP_PGIDS+=("$(cat "$pidfile")")
}

desktop_group_alive() { kill -0 -- "-$1" 2>/dev/null; }

desktop_start() {
  DESKTOP_LOG_DIR=${1:-${DESKTOP_LOG_DIR:-}}
  local missing=() tool
  for tool in Xvfb xdpyinfo openbox tint2 dbus-daemon setsid; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    desktop_log "missing ${missing[*]}; run scripts/install-deps.sh"
    return 1
  fi

  DESKTOP_RUNTIME_DIR=$(mktemp -d /tmp/lumbra-desktop.XXXXXX)
  chmod 0700 "$DESKTOP_RUNTIME_DIR"
  if [[ -z "$DESKTOP_LOG_DIR" ]]; then
    DESKTOP_LOG_DIR=$DESKTOP_RUNTIME_DIR/log
  fi
  mkdir -p "$DESKTOP_LOG_DIR"

  # Xvfb picks a free display itself and writes its number once it accepts
  # connections; no guessing at lock files.
  local dispfile="$DESKTOP_RUNTIME_DIR/display"
  desktop_spawn xvfb sh -c 'exec Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$2"' \
    sh "$DESKTOP_GEOMETRY" "$dispfile" || { desktop_stop; return 1; }
  if ! desktop_poll grep -q '[0-9]' "$dispfile"; then
    desktop_log "Xvfb did not report a display (see $DESKTOP_LOG_DIR/xvfb.log)"
    desktop_stop; return 1
  fi
  DISPLAY=":$(tr -dc '0-9' <"$dispfile")"
  export DISPLAY
  if ! desktop_poll xdpyinfo; then
    desktop_log "Xvfb on $DISPLAY does not answer"
    desktop_stop; return 1
  fi

  # Qt wants a private runtime directory; the session bus lives in it too.
  export XDG_RUNTIME_DIR=$DESKTOP_RUNTIME_DIR
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$DESKTOP_RUNTIME_DIR/bus"
  desktop_spawn dbus dbus-daemon --session --nofork --nopidfile \
    --address="$DBUS_SESSION_BUS_ADDRESS" || { desktop_stop; return 1; }
  if ! desktop_poll test -S "$DESKTOP_RUNTIME_DIR/bus"; then
    desktop_log "session bus did not come up (see $DESKTOP_LOG_DIR/dbus.log)"
    desktop_stop; return 1
  fi

  # openbox owns _NET_SUPPORTING_WM_CHECK on the root once it manages.
  desktop_spawn openbox openbox --sm-disable || { desktop_stop; return 1; }
  if ! desktop_poll desktop_wm_ready; then
    desktop_log "openbox did not take over (see $DESKTOP_LOG_DIR/openbox.log)"
    desktop_stop; return 1
  fi

  # tint2 is ready once it owns the tray selection.
  desktop_spawn tint2 tint2 -c "$DESKTOP_LIB_DIR/tint2rc" || { desktop_stop; return 1; }
  if ! desktop_poll desktop_tray_ready; then
    desktop_log "tint2's system tray did not appear (see $DESKTOP_LOG_DIR/tint2.log)"
    desktop_stop; return 1
  fi
  desktop_log "ready on DISPLAY=$DISPLAY (logs in $DESKTOP_LOG_DIR)"
}

desktop_wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# The tray manager owns the _NET_SYSTEM_TRAY_S<screen> selection; tint2 also
# announces it with a MANAGER message, but the panel window is enough here.
desktop_tray_ready() {
  local panel
  panel=$(desktop_panel_window) || return 1
  [[ -n "$panel" ]] || return 1
  xwininfo -id "$panel" | grep -q 'IsViewable' || return 1
  desktop_tray_window >/dev/null
}

# Window id of tint2's panel.
desktop_panel_window() {
  xdotool search --classname '^tint2$' 2>/dev/null | head -n 1
}

# Window id of the tray manager (the owner of _NET_SYSTEM_TRAY_S0).
desktop_tray_window() {
  python3 "$DESKTOP_LIB_DIR/xutil.py" tray-owner
}

desktop_stop() {
  local i pgid
  # Newest first: the panel and window manager go before the X server.
  for ((i = ${#DESKTOP_PGIDS[@]} - 1; i >= 0; i--)); do
    pgid=${DESKTOP_PGIDS[i]}
    desktop_group_alive "$pgid" && kill -TERM -- "-$pgid" 2>/dev/null
  done
  for pgid in "${DESKTOP_PGIDS[@]}"; do
    for ((i = 0; i < 30; i++)); do
      desktop_group_alive "$pgid" || break
      sleep 0.1
    done
    if desktop_group_alive "$pgid"; then
      kill -KILL -- "-$pgid" 2>/dev/null
    fi
  done
  DESKTOP_PGIDS=()
  if [[ -n "$DESKTOP_RUNTIME_DIR" && -d "$DESKTOP_RUNTIME_DIR" ]]; then
    rm -rf "$DESKTOP_RUNTIME_DIR"
  fi
  DESKTOP_RUNTIME_DIR=""
}
