#!/usr/bin/env bash
# The components reach the world only through the platform core's Win32-
# shaped operations, and dependencies point down only:
#   app -> controls, shell, probes -> platform/core
# Fails, naming each offending line, when a component names the provider
# table or a backend, or includes a layer it must not. The entry point
# (app/main.cpp), which picks the backend, is the one exception.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1

status=0
# offend MESSAGE GREP-ARGS...: report what grep finds.
offend() {
  local message=$1 found
  shift
  found=$(grep -rnE "$@" 2>/dev/null)
  if [[ -n "$found" ]]; then
    echo "layers: $message:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
}

components=(app probes shell controls)
present=()
for d in "${components[@]}"; do [[ -d $d ]] && present+=("$d"); done

offend "components name the provider table or a backend" \
  --exclude=main.cpp -e 'CurrentPlatform|platform/core/platform\.h|platform/(linux|sim)/|linuxp::|sim::' \
  "${present[@]}"
offend "the platform core includes a component or a backend" \
  -e '#include "(app|probes|shell|controls|platform/linux|platform/sim)/' platform/core
offend "a backend includes a component" -e '#include "(app|probes|shell|controls)/' platform/linux platform/sim
for d in probes shell controls; do
  [[ -d $d ]] || continue
  others=$(printf '%s|' app probes shell controls | sed "s/$d|//; s/|$//")
  offend "$d/ includes another component layer or the application" -e "#include \"($others)/" "$d"
done

if ((status == 0)); then echo "layers: every dependency points down"; fi
exit $status
