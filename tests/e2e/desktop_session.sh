#!/bin/sh
# One desktop of the kind people run, started headless for the end-to-end
# checks: runs as the session's user under dbus-run-session, starts the X
# server (or the Wayland compositor with its XWayland), the window manager
# and the panel, writes what a client of the session needs to $1/session.env
# and stays until it is ended.
#
#   desktop_session.sh STATE_DIR DESKTOP
#
# DESKTOP is one of xfce, kde, gnome-x11, gnome-wayland. Logs go to
# STATE_DIR; HOME and XDG_RUNTIME_DIR are the session's own.
set -eu
state=$1
desktop=$2
geometry=1024x768x24
# Tenths of a second each readiness poll waits at most.
timeout_ds=600

poll() {
  i=0
  while [ "$i" -lt "$timeout_ds" ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  echo "desktop_session: gave up waiting for: $*" >&2
  return 1
}

spawn() {
  name=$1
  shift
  "$@" >>"$state/$name.log" 2>&1 &
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# A notification area is there for programs once a StatusNotifierItem host
# has registered with the watcher.
sni_host_ready() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered | grep -q 'boolean true'
}

overview_active() {
  dbus-send --session --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
    org.freedesktop.DBus.Properties.Get string:org.gnome.Shell string:OverviewActive
}

# GNOME starts in its overview, which takes every click: leave it, as a
# person does before using a window.
leave_overview() {
  poll overview_active
  # Its start-up ends in the overview: wait for that first, a while.
  saved_timeout=$timeout_ds
  timeout_ds=150
  poll overview_entered || true
  timeout_ds=$saved_timeout
  dbus-send --session --print-reply --dest=org.gnome.Shell /org/gnome/Shell \
    org.freedesktop.DBus.Properties.Set string:org.gnome.Shell string:OverviewActive variant:boolean:false >/dev/null
  poll overview_left
}
overview_left() { overview_active | grep -q 'boolean false'; }
overview_entered() { overview_active | grep -q 'boolean true'; }

# mutter says in its log why it moved the focus or refused an activation:
# what a failed check of the wake needs.
mutter_debug=focus

# Displays from here up: the low numbers belong to the machine's own
# sessions and to other virtual desktops.
first_display=50

start_xvfb() {
  n=$first_display
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  spawn xvfb Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp -noreset
  DISPLAY=":$n"
  export DISPLAY
  poll xdpyinfo
  tell_bus
}

# Services the session bus starts find the display.
tell_bus() {
  dbus-update-activation-environment DISPLAY ${XAUTHORITY:+XAUTHORITY} XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
    ${KDE_FULL_SESSION:+KDE_FULL_SESSION KDE_SESSION_VERSION}
}

case "$desktop" in
  xfce)
    export XDG_CURRENT_DESKTOP=XFCE
    # The panel's own layout, so that it skips its first-run dialog.
    mkdir -p "$HOME/.config/xfce4/xfconf/xfce-perchannel-xml"
    cp /etc/xdg/xfce4/panel/default.xml "$HOME/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
    start_xvfb
    spawn xfconfd /usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd
    spawn xfwm4 xfwm4 --replace
    poll wm_ready
    spawn xfce4-panel xfce4-panel
    poll sni_host_ready
    ;;
  kde)
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    start_xvfb
    spawn kwin kwin_x11 --replace
    poll wm_ready
    # The tray's StatusNotifierWatcher.
    spawn kded5 kded5
    poll sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | grep -q "boolean true"'
    spawn plasmashell plasmashell --no-respawn
    poll sni_host_ready
    ;;
  gnome-x11)
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11
    start_xvfb
    MUTTER_DEBUG=$mutter_debug spawn gnome-shell gnome-shell --x11 --replace
    poll wm_ready
    leave_overview
    ;;
  gnome-wayland)
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
    MUTTER_DEBUG=$mutter_debug spawn gnome-shell gnome-shell --headless --wayland --virtual-monitor 1024x768
    # mutter starts XWayland when the first X client comes, which must
    # bring the cookie mutter wrote for it.
    poll sh -c 'ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*'
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n 1)
    export XAUTHORITY
    # It keeps a second display for its own services: the public one is
    # the one it names.
    poll grep -q 'Using public X11 display' "$state/gnome-shell.log"
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$state/gnome-shell.log" | head -n 1)
    export DISPLAY
    poll xdpyinfo
    tell_bus
    poll wm_ready
    leave_overview
    ;;
  *)
    echo "desktop_session: unknown desktop $desktop" >&2
    exit 2
    ;;
esac

{
  echo "DISPLAY=$DISPLAY"
  echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  echo "XDG_CURRENT_DESKTOP=${XDG_CURRENT_DESKTOP:-}"
  echo "KDE_FULL_SESSION=${KDE_FULL_SESSION:-}"
  echo "KDE_SESSION_VERSION=${KDE_SESSION_VERSION:-}"
  echo "XDG_SESSION_TYPE=${XDG_SESSION_TYPE:-}"
  if [ -n "${XAUTHORITY:-}" ]; then echo "XAUTHORITY=$XAUTHORITY"; fi
} >"$state/session.env.tmp"
mv "$state/session.env.tmp" "$state/session.env"
echo "desktop_session: $desktop ready on $DISPLAY" >&2
# Until the driver ends the session.
wait
