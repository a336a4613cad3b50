#!/usr/bin/env bash
# Runs a command inside a fresh virtual desktop (Xvfb + openbox + tint2 +
# session bus) and takes the desktop down afterwards, whatever happens:
#
#   scripts/desktop.sh [--logs DIR] COMMAND [ARGS...]
#
# Exits with the command's status.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop-lib.sh
source "$here/desktop-lib.sh"

logs=""
if [[ "${1:-}" == "--logs" ]]; then
  logs=$2; shift 2
fi
if (($# == 0)); then
  echo "usage: $0 [--logs DIR] COMMAND [ARGS...]" >&2
  exit 2
fi

trap desktop_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
desktop_start "$logs" || exit 1
"$@"
