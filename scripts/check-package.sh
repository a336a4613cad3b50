#!/usr/bin/env bash
# Builds Lumbra's Debian package in a configured and built tree and checks
# it, one line a check:
#
#   scripts/check-package.sh BUILD-DIR
#
#   PASS name
#   FAIL name: reason
#
# and last "package: N passed, N failed". Exit status 0 only when none
# failed. The package and what lintian said stay in BUILD-DIR
# (lumbra_*.deb, lintian.log); the unpacked package in BUILD-DIR/package/.
set -uo pipefail
build=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd) || exit 1

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }
finish() {
  echo "package: $passed passed, $failed failed"
  ((failed == 0))
  exit
}

# What the package must hold, below its root.
icon_sizes=(16 32 48 64 128 256)
expected=(
  usr/bin/lumbra
  usr/share/lumbra/1.ico usr/share/lumbra/2.ico usr/share/lumbra/3.ico usr/share/lumbra/lumbra98.html
  usr/share/applications/lumbra.desktop
  usr/share/metainfo/org.example.lumbra.metainfo.xml usr/share/lumbra/screenshots/window.png
  usr/share/man/man1/lumbra.1.gz
  usr/share/doc/lumbra/copyright usr/share/doc/lumbra/changelog.gz
  etc/xdg/autostart/lumbra.desktop
)
for size in "${icon_sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/lumbra.png"); done
launcher_path=/usr/share/lumbra

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# --- the package -------------------------------------------------------------

rm -f "$build"/lumbra_*.deb
if ! (cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1; then
  fail "cpack-builds-deb" "cpack failed; see $build/cpack.log"
  finish
fi
debs=("$build"/lumbra_*.deb)
deb=${debs[0]}
if [[ ! -f "$deb" ]]; then
  fail "cpack-builds-deb" "no lumbra_*.deb in $build"
  finish
fi
pass "cpack-builds-deb"

field() { dpkg-deb -f "$deb" "$1"; }
problems=()
[[ "$(field Package)" == lumbra ]] || problems+=("Package is '$(field Package)'")
[[ -n "$version" && "$(field Version)" == "$version" ]] || problems+=("Version '$(field Version)', project $version")
[[ "$(field Maintainer)" == *@* ]] || problems+=("no Maintainer address")
[[ -n "$(field Description)" ]] || problems+=("no Description")
# Found by dpkg-shlibdeps in the binary, not written by hand.
for lib in libc6 libqt6widgets6 libqt6dbus6 libasound2 libcap2; do
  [[ "$(field Depends)" == *"$lib "* || "$(field Depends)" == *"$lib," ]] || problems+=("Depends lacks $lib")
done
if ((${#problems[@]} == 0)); then pass "deb-control-fields"; else fail "deb-control-fields" "${problems[*]}"; fi

listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
missing=()
for f in "${expected[@]}"; do grep -qxF "$f" <<<"$listing" || missing+=("$f"); done
# Nothing of the tests or of the build's own tools.
stray=$(grep -E 'lumbra_(tests|hicolor_icons|sni_watcher|login1_standin|instance_peer)|/include/' <<<"$listing")
if ((${#missing[@]} == 0)) && [[ -z "$stray" ]]; then
  pass "deb-lists-expected-files"
else
  fail "deb-lists-expected-files" "missing: ${missing[*]:-none}; not ours to ship: ${stray:-none}"
fi

# Errors and warnings fail. A warning the package keeps needs an override,
# with its reason, in usr/share/lintian/overrides/lumbra (packaging/).
# Every level is reported to the log, down to pedantic and experimental.
if lintian --fail-on error,warning --display-info --display-experimental --pedantic "$deb" \
     >"$build/lintian.log" 2>&1; then
  pass "lintian-clean"
else
  fail "lintian-clean" "$(grep -E '^[EW]: ' "$build/lintian.log" | head -n 5 | tr '\n' ';')"
fi
# The program is built as Debian builds its packages: no hardening tag at
# any level (PIE, relro, bind now, fortified calls).
hardening=$(grep -E '^[A-Z]: [^ ]+: hardening-' "$build/lintian.log")
if [[ -z "$hardening" ]]; then
  pass "lintian-no-hardening-tags"
else
  fail "lintian-no-hardening-tags" "$(tr '\n' ';' <<<"$hardening")"
fi

root="$build/package"
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"

# lintian doesn't look for the stack protector: a protected binary calls
# __stack_chk_fail.
if readelf --dyn-syms -W "$root/usr/bin/lumbra" | grep ' UND __stack_chk_fail@' >/dev/null; then
  pass "stack-protector"
else
  fail "stack-protector" "usr/bin/lumbra never calls __stack_chk_fail"
fi

# --- the launchers and the metadata -------------------------------------------

for pair in menu:usr/share/applications/lumbra.desktop autostart:etc/xdg/autostart/lumbra.desktop; do
  name="desktop-file-valid:${pair%%:*}" entry=${pair#*:}
  if out=$(desktop-file-validate "$root/$entry" 2>&1) && [[ -z "$out" ]]; then
    pass "$name"
  else
    fail "$name" "$(tr '\n' ';' <<<"$out")"
  fi
done

key() { sed -n "s/^$2=//p" "$root/$1"; }
menu=usr/share/applications/lumbra.desktop
autostart=etc/xdg/autostart/lumbra.desktop
if [[ "$(key $menu Path)" == "$launcher_path" && "$(key $autostart Path)" == "$launcher_path" &&
      -f "$root$launcher_path/3.ico" && "$(key $menu Exec)" == lumbra ]]; then
  pass "launchers-start-in-share-lumbra"
else
  fail "launchers-start-in-share-lumbra" "Path '$(key $menu Path)' / '$(key $autostart Path)', Exec '$(key $menu Exec)'"
fi
if [[ "$(key $autostart Hidden)" == true ]]; then
  pass "autostart-off-by-default"
else
  fail "autostart-off-by-default" "Hidden is '$(key $autostart Hidden)'"
fi

# Not even a pedantic note: a software centre shows all of it.
metainfo=$root/usr/share/metainfo/org.example.lumbra.metainfo.xml
if out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) && ! grep -qE '^[EWIP]: ' <<<"$out"; then
  pass "appstream-valid-pedantic"
else
  fail "appstream-valid-pedantic" "$(tr '\n' ';' <<<"$out")"
fi

# A release for each version of the change log, newest first, and the
# screenshot shipped at the size the metainfo gives.
wrong=$(python3 - "$metainfo" "$root/usr/share/doc/lumbra/changelog.gz" "$version" \
          "$root/usr/share/lumbra/screenshots/window.png" <<'PY'
import gzip, re, struct, sys
import xml.etree.ElementTree as ET
metainfo, changelog, version, shot = sys.argv[1:]
root = ET.parse(metainfo).getroot()
releases = [r.get("version") for r in root.iter("release")]
with gzip.open(changelog, "rt", encoding="utf-8") as f:
    logged = re.findall(r"^lumbra \(([^)]+)\)", f.read(), re.M)
if releases != logged:
    print("releases %s, change log %s" % (releases, logged))
if not releases or releases[0] != version:
    print("newest release %s, project %s" % (releases[:1], version))
if root.find("content_rating") is None:
    print("no content_rating")
image = root.find("screenshots/screenshot/image")
try:
    head = open(shot, "rb").read(24)
    size = struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None
except OSError as e:
    size = None
if image is None or size is None or size != (int(image.get("width", 0)), int(image.get("height", 0))):
    print("screenshot %s, metainfo says %s" % (size, None if image is None else (image.get("width"), image.get("height"))))
PY
)
if [[ -z "$wrong" ]]; then pass "appstream-releases-and-screenshot"; else fail "appstream-releases-and-screenshot" "$wrong"; fi

# Each icon is a PNG of its directory's size.
wrong=$(python3 - "$root/usr/share/icons/hicolor" "${icon_sizes[@]}" <<'PY'
import struct, sys
base, sizes = sys.argv[1], sys.argv[2:]
for s in sizes:
    path = "%s/%sx%s/apps/lumbra.png" % (base, s, s)
    try:
        head = open(path, "rb").read(24)
    except OSError as e:
        print("%s: %s" % (path, e.strerror)); continue
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        print("%s is not a PNG" % path); continue
    w, h = struct.unpack(">II", head[16:24])
    if (w, h) != (int(s), int(s)):
        print("%s is %dx%d" % (path, w, h))
PY
)
if [[ -z "$wrong" ]]; then pass "hicolor-icon-sizes"; else fail "hicolor-icon-sizes" "$wrong"; fi

# --- the packaged program's command line, without a display ------------------

# run_nodisplay OUT ERR ARGS...: the packaged program with no display at all.
run_nodisplay() {
  local out=$1 err=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/lumbra" "$@" >"$out" 2>"$err"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

run_nodisplay "$tmp/out" "$tmp/err" --version
status=$?
if ((status == 0)) && [[ "$(cat "$tmp/out")" == "Lumbra $version" && ! -s "$tmp/err" ]]; then
  pass "version-without-display"
else
  fail "version-without-display" "status $status, said '$(cat "$tmp/out")' '$(head -c 300 "$tmp/err")'"
fi

run_nodisplay "$tmp/out" "$tmp/err" --help
status=$?
if ((status == 0)) && grep -q -- '--version' "$tmp/out" && grep -qxF "  $root$launcher_path" "$tmp/out" &&
   [[ ! -s "$tmp/err" ]]; then
  pass "help-without-display"
else
  fail "help-without-display" "status $status, said '$(head -c 300 "$tmp/out")' '$(head -c 300 "$tmp/err")'"
fi

run_nodisplay "$tmp/out" "$tmp/err" --no-such-option
status=$?
if ((status == 2)) && grep -qF "Unknown option 'no-such-option'" "$tmp/err" && [[ ! -s "$tmp/out" ]]; then
  pass "unknown-option-exits-2"
else
  fail "unknown-option-exits-2" "status $status, stderr '$(head -c 300 "$tmp/err")'"
fi

finish
