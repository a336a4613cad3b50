#!/usr/bin/env bash
# Installs what is missing of Lumbra's Debian 12 packages:
#
#   scripts/install-deps.sh run    what building, running and packaging need
#                                  (scripts/run.sh, the README's package step)
#   scripts/install-deps.sh test   that and what the tests add (scripts/test.sh);
#                                  also the default
#
# Quick when everything is present: apt-get runs only for missing packages.
set -euo pipefail

RUN_PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6dbus6
  libasound2-dev libxcb1-dev libx11-dev libglib2.0-dev libcap-dev
  # run: fonts the program's faces resolve to, sound, session bus, the MIME
  # database and the URL opener behind the about window's link
  fonts-liberation fonts-dejavu-core alsa-utils dbus dbus-daemon shared-mime-info xdg-utils
  # the Debian package cpack makes (dpkg-shlibdeps, file)
  dpkg-dev file
  # the virtual desktop run.sh starts without a display, and its screenshot
  xvfb openbox tint2 x11-utils imagemagick python3
)

TEST_PACKAGES=(
  # the unit tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the package's checks
  lintian desktop-file-utils appstream man-db
  # end-to-end tools; network namespaces and a veth pair for the network
  # link (ip), a program started without port access (setpriv); a bus
  # autolaunched on the display (dbus-launch), which the program must not
  # cause
  xdotool x11-xserver-utils iproute2 util-linux dbus-x11
  # the tray menu as a StatusNotifierItem host reads it over D-Bus (gdbus)
  libglib2.0-bin
  # the accessible tree read over AT-SPI, as a screen reader reads it, and
  # what Orca speaks of it
  at-spi2-core gir1.2-atspi-2.0 python3-gi orca
  # the desktops people run, started headless for the end-to-end checks:
  # Xfce, KDE Plasma on X11, GNOME on X11 and on Wayland with XWayland
  xfwm4 xfce4-panel xfconf
  kwin-x11 kded5 plasma-workspace plasma-desktop
  gnome-shell xwayland
  # the peer monitors the comparison benchmarks run beside Lumbra
  gkrellm conky-std
)

case "${1:-test}" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

# One dpkg-query for all; packages it doesn't know are simply not listed.
declare -A installed=()
while read -r name state; do
  [[ "$state" == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for pkg in "${PACKAGES[@]}"; do
  [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "install-deps: missing packages and not root (no sudo): ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
