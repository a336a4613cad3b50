#!/usr/bin/env bash
# The components reach the world only through the platform core's Win32-
# shaped operations, and dependencies point down only:
#   app -> controls, shell, probes -> platform/core <- platform/linux, platform/sim
# Inside the core the class library sits on the Win32-shaped layers, never
# under them: the core's base (its top folder), kernel, gdi and user include
# nothing of vcl. The backends know nothing of each other. Fails, naming each
# offending line, when a component names the provider table or a backend, or
# a file includes a layer it must not, in quotes or angle brackets, or climbs
# out of its folder with "../" (which would hide the layer it reaches). The
# entry point app/main.cpp, which picks the backend, is the one exception.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1

# The one file allowed to name a backend.
entry_point=app/main.cpp
# An include of one of these folders, in quotes or angle brackets.
include_of() { printf '#[[:space:]]*include[[:space:]]*[<"](%s)/' "$1"; }

status=0
# offend MESSAGE GREP-ARGS...: report what grep finds, the entry point aside.
offend() {
  local message=$1 found
  shift
  found=$(grep -rnE "$@" 2>/dev/null | grep -v "^${entry_point//./\\.}:")
  if [[ -n "$found" ]]; then
    echo "layers: $message:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
}

components=(app probes shell controls)
present=()
for d in "${components[@]}"; do [[ -d $d ]] && present+=("$d"); done

((${#present[@]})) || { echo "layers: no component folder found" >&2; exit 1; }
offend "components name the provider table or a backend" \
  -e 'CurrentPlatform|platform/core/platform\.h|platform/(linux|sim)/|linuxp::|sim::' \
  "${present[@]}"
offend "the platform core includes a component or a backend" \
  -e "$(include_of 'app|probes|shell|controls|platform/linux|platform/sim')" platform/core
offend "the core's base or Win32-shaped layers include the class library" \
  -e "$(include_of 'platform/core/vcl')" platform/core/*.h platform/core/*.cpp \
  platform/core/kernel platform/core/gdi platform/core/user
offend "a backend includes a component" -e "$(include_of 'app|probes|shell|controls')" platform/linux platform/sim
offend "the Linux backend includes the simulated machine" -e "$(include_of 'platform/sim')" platform/linux
offend "the simulated machine includes the Linux backend" -e "$(include_of 'platform/linux')" platform/sim
offend "an include climbs out of its folder" -e "$(include_of '\.\.')" "${present[@]}" platform
for d in probes shell controls; do
  [[ -d $d ]] || continue
  others=$(printf '%s|' app probes shell controls | sed "s/$d|//; s/|$//")
  offend "$d/ includes another component layer or the application" -e "$(include_of "$others")" "$d"
done

if ((status == 0)); then echo "layers: every dependency points down"; fi
exit $status
