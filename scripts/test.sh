#!/usr/bin/env bash
# Builds and tests everything, in eight stages:
#   1. the layer check (scripts/check-layers.sh);
#   2. the Debian package and its checks, from build/ built as scripts/run.sh
#      builds it (scripts/check-package.sh);
#   3. the unit tests in the normal build (build/);
#   4. the unit tests in an AddressSanitizer + UndefinedBehaviorSanitizer
#      build (build-asan/);
#   5. every parser's fuzz target from its kept inputs (build-fuzz/);
#   6. the end-to-end checks on a virtual desktop (tests/e2e/lumbra_e2e.py);
#   7. the live X11 tests on a virtual desktop of their own;
#   8. the end-to-end checks on Xfce, KDE Plasma, GNOME and Wayland.
# Ends with each stage's count, each step's time, and "N passed, N failed";
# the status is non-zero when anything failed. LUMBRA_JOBS sets the number
# of jobs (default: the number of processors).
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1
jobs=${LUMBRA_JOBS:-$(nproc)}

passed=0
failed=0
summary=()
times=()
step=""
step_began=$SECONDS
began=$SECONDS

# minutes_seconds SECONDS: "4m07s".
minutes_seconds() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# Closes the running step's clock.
end_step() {
  [[ -n "$step" ]] && times+=("$(printf '%-44s %s' "$step" "$(minutes_seconds $((SECONDS - step_began)))")")
  step=""
}

# note TITLE: a heading, and a step of its own on the clock.
note() {
  end_step
  step=$*
  step_began=$SECONDS
  echo
  echo "=== $*"
}

# count STAGE PASSED FAILED [SKIPPED]
count() {
  passed=$((passed + $2))
  failed=$((failed + $3))
  summary+=("$1: $2 passed, $3 failed${4:+ ($4 skipped, in neither)}")
}

# count_results STAGE LOG STATUS: counts LOG's "PASS " and "FAIL " lines; a
# run whose STATUS is not 0 and that reported no failure still failed.
count_results() {
  local npass nfail
  npass=$(grep -c '^PASS ' "$2")
  nfail=$(grep -c '^FAIL ' "$2")
  if (($3 != 0 && nfail == 0)); then nfail=1; fi
  count "$1" "$npass" "$nfail"
}

if ! "$repo/scripts/install-deps.sh" test; then
  echo "test: installing dependencies failed"
  echo "0 passed, 1 failed"
  exit 1
fi

# Tests never see the developer's own configuration or session.
scratch=$(mktemp -d /tmp/lumbra-test.XXXXXX)
chmod 0700 "$scratch"
# shellcheck source=desktop-lib.sh
source "$repo/scripts/desktop-lib.sh"
cleanup() {
  desktop_stop
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# build DIR CMAKE-ARGS... [-- TARGET...]: configure and build; false on failure.
build() {
  local dir=$1 args=() targets=()
  shift
  while (($#)) && [[ "$1" != -- ]]; do args+=("$1"); shift; done
  (($#)) && shift
  targets=("$@")
  cmake -S "$repo" -B "$dir" -G Ninja "${args[@]}" && ninja -C "$dir" -j"$jobs" "${targets[@]}"
}

# package_checks DIR: builds the Debian package in DIR and counts its checks.
package_checks() {
  local log="$1/package.log"
  "$repo/scripts/check-package.sh" "$1" | tee "$log"
  count_results "package" "$log" "${PIPESTATUS[0]}"
}

# unit_tests STAGE DIR: runs ctest in DIR and counts its results.
unit_tests() {
  local stage=$1 dir=$2 log="$2/ctest.log" total nfail nskip
  local area
  area="$scratch/$(basename "$dir")"
  (
    export QT_QPA_PLATFORM=offscreen
    export HOME="$area/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_RUNTIME_DIR="$area/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
    unset DISPLAY DBUS_SESSION_BUS_ADDRESS
    ctest --test-dir "$dir" --output-on-failure --timeout 600 -j"$jobs"
  ) 2>&1 | tee "$log"
  # "97% tests passed, 3 tests failed out of 100"
  if read -r total nfail < <(sed -n -E \
      's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2 \1/p' "$log" | tail -n 1); then
    # A skipped test did not pass: "  437 - Suite.Name (Skipped)".
    nskip=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log")
    count "$stage" $((total - nfail - nskip)) "$nfail" "${nskip#0}"
  elif grep -q 'No tests were found' "$log"; then
    count "$stage" 0 0
  else
    count "$stage" 0 1
  fi
}

# live_x11_tests OUT: the X11 panel and desktop tests on a throw-away desktop
# of their own (they take its panel off and put it back; the desktop window
# they hide is one they open themselves). Each test gives a PASS or FAIL
# line in OUT/results.log; one that skips there failed, as does finding none.
live_x11_tests() {
  local out=$1 home status
  rm -rf "$out"
  mkdir -p "$out"
  if ! desktop_start "$out/desktop"; then
    count "end-to-end, live X11" 0 1
    return
  fi
  home="$scratch/live-x11/home"
  mkdir -p "$home/.config"
  HOME=$home XDG_CONFIG_HOME=$home/.config QT_QPA_PLATFORM=offscreen LUMBRA_X11_TEST_DISPLAY=$DISPLAY \
    "$repo/build/lumbra_tests" --gtest_filter='X11ShellWindowsLive.*' --gtest_output="xml:$out/results.xml" \
    >"$out/gtest.log" 2>&1
  status=$?
  desktop_stop
  python3 - "$out/results.xml" <<'PY' | tee "$out/results.log"
import sys
import xml.etree.ElementTree as ET
try:
    cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
except (OSError, ET.ParseError) as e:
    print("FAIL live-x11-results: %s" % e)
    sys.exit()
seen = 0
for case in cases:
    seen += 1
    name = "%s.%s" % (case.get("classname"), case.get("name"))
    failure = case.find("failure")
    if failure is not None:
        lines = (failure.get("message") or "failed").splitlines()
        print("FAIL %s: %s" % (name, "; ".join(l.strip() for l in lines)[:300]))
    elif case.get("result") == "skipped" or case.find("skipped") is not None:
        print("FAIL %s: skipped on a desktop made for it" % name)
    else:
        print("PASS %s" % name)
if not seen:
    print("FAIL live-x11-results: no X11ShellWindowsLive tests ran")
PY
  count_results "end-to-end, live X11" "$out/results.log" "$status"
}

note "layer check"
if "$repo/scripts/check-layers.sh"; then
  count "layer check" 1 0
else
  count "layer check" 0 1
fi

# First what scripts/run.sh builds, and the package from that, as the
# README has them one after the other; then the rest for the tests.
normal=(-DCMAKE_BUILD_TYPE=Release -DLUMBRA_TESTS=ON -DLUMBRA_BENCH=ON)
note "normal build as scripts/run.sh builds it (build/)"
if build "$repo/build" "${normal[@]}" -- lumbra lumbra_install_files; then
  note "package (build/)"
  package_checks "$repo/build"
else
  count "build as scripts/run.sh builds it" 0 1
fi
note "normal build, tests and benchmarks (build/)"
if build "$repo/build" "${normal[@]}"; then
  note "unit tests (build/)"
  unit_tests "unit tests" "$repo/build"
else
  count "build" 0 1
fi

note "sanitizer build (build-asan/)"
if build "$repo/build-asan" -DCMAKE_BUILD_TYPE=Debug -DLUMBRA_SANITIZE=ON -DLUMBRA_TESTS=ON -DLUMBRA_BENCH=OFF; then
  note "unit tests (build-asan/)"
  export ASAN_OPTIONS=detect_leaks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  if [[ -f "$repo/scripts/lsan.supp" ]]; then
    export LSAN_OPTIONS=suppressions=$repo/scripts/lsan.supp:print_suppressions=0
  fi
  unit_tests "sanitizer unit tests" "$repo/build-asan"
  unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
else
  count "sanitizer build" 0 1
fi

# Every parser's fuzz target: its kept inputs (the regressions among them)
# once, then a short run from there; a crash, leak or hang fails it.
note "fuzz replay (build-fuzz/)"
if cmake -S "$repo" -B "$repo/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DLUMBRA_FUZZ=ON \
     -DCMAKE_BUILD_TYPE=RelWithDebInfo && ninja -C "$repo/build-fuzz" -j"$jobs" lumbra_fuzz; then
  "$repo/fuzz/run.sh" --replay --time "${LUMBRA_FUZZ_REPLAY_SECONDS:-20}" --jobs "$jobs" --build "$repo/build-fuzz" \
    | tee "$repo/build-fuzz/replay.log"
  read -r fuzz_pass fuzz_fail < <(sed -n -E 's/^([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' \
    "$repo/build-fuzz/replay.log" | tail -n 1)
  count "fuzz replay" "${fuzz_pass:-0}" "${fuzz_fail:-1}"
else
  count "fuzz build" 0 1
fi

note "end-to-end tests (virtual desktop)"
e2e=$repo/build/e2e
rm -rf "$e2e"
mkdir -p "$e2e"
# Always a desktop of our own: the checks need openbox and tint2's tray.
unset DISPLAY
if desktop_start "$e2e/desktop"; then
  python3 "$repo/tests/e2e/lumbra_e2e.py" --binary "$repo/build/lumbra" --out "$e2e" \
    --sanitizer-binary "$repo/build-asan/lumbra" \
    | tee "$e2e/results.log"
  e2e_status=${PIPESTATUS[0]}
  desktop_stop
  count_results "end-to-end" "$e2e/results.log" "$e2e_status"
else
  count "end-to-end" 0 1
fi

note "live X11 tests (virtual desktop)"
live_x11_tests "$e2e/x11-live"

# desktops_e2e: the same table of commands on Xfce, KDE Plasma, GNOME on X11
# and a Wayland session, each started headless as a user of its own.
desktops_e2e() {
  local out=$repo/build/e2e/desktops
  mkdir -p "$out"
  python3 "$repo/tests/e2e/desktops_session.py" --binary "$repo/build/lumbra" --out "$repo/build/e2e" \
    | tee "$out/results.log"
  count_results "end-to-end desktops" "$out/results.log" "${PIPESTATUS[0]}"
}
note "end-to-end tests (Xfce, KDE Plasma, GNOME, Wayland)"
desktops_e2e

end_step
echo
echo "=== summary"
for line in "${summary[@]}"; do echo "  $line"; done
echo "times:"
for line in "${times[@]}"; do echo "  $line"; done
echo "  $(printf '%-44s %s' total "$(minutes_seconds $((SECONDS - began)))")"
echo "logs: build/ctest.log, build/package.log, build/lintian.log, build-asan/ctest.log, build-fuzz/replay.log, build/e2e/"
echo "$passed passed, $failed failed"
((failed == 0))
