#!/usr/bin/env bash
# The Debian packages as a user gets them: build them with CPack, check them with lintian, install
# them with apt-get, check the installed files, run the installed programs (the globe under Xvfb,
# zarn-frames --gif), build and run the example against the installed library, then remove the
# packages and check that nothing of them is left. Needs root (apt-get); takes about two minutes.
# It removes only what it installed itself: with zarn or zarn-dev installed before, it stops at once
# and leaves them alone. It waits for the package manager's lock while another program holds it,
# and removes what it installed whatever failed or stopped it.
#
# usage: tests/package/test_package.sh [BUILD_DIR]   (a Release build of the project, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$(pwd)
build=$(cd "${1:-build}" && pwd)
installed_here=0
fail() { echo "package test FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "it installs and removes Debian packages, which needs root"
# dpkg-query -W also knows packages that were removed but not purged: only an installed one counts.
for package in zarn zarn-dev; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    fail "$package is installed on this machine; the test installs and removes its own, so it leaves yours alone and stops (apt-get remove $package, then run it again)"
  fi
done
source scripts/apt.sh
work=$(mktemp -d)
cleanup() {
  local status=$? known=()
  # Leave none of the packages this test installed behind, whatever failed or stopped it (even
  # half-installed, or only their configuration); say so when they could not be removed.
  if [ $installed_here -eq 1 ]; then
    for package in zarn zarn-dev; do dpkg-query -W "$package" >/dev/null 2>&1 && known+=("$package"); done
    if [ ${#known[@]} -gt 0 ] && ! apt_get remove -y -qq --purge "${known[@]}" >/dev/null; then
      echo "package test: could not remove ${known[*]}: apt-get remove --purge ${known[*]}" >&2
      status=1
    fi
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
# Stopped by a signal (the stage's timeout, Ctrl+C), it still cleans up.
trap 'exit 130' INT
trap 'exit 143' TERM
start=$SECONDS
step() { echo "== package: $* ($((SECONDS - start)) s)"; }

step "cpack -G DEB"
rm -f "$build"/zarn_*.deb "$build"/zarn-dev_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/zarn_${version}_amd64.deb
dev=$build/zarn-dev_${version}_amd64.deb
[ -f "$deb" ] && [ -f "$dev" ] || fail "expected $deb and $dev"
dpkg-deb --info "$deb"
ls -l "$deb" "$dev"
# Every file owned by root, as the archive says.
for package in "$deb" "$dev"; do
  if dpkg-deb --contents "$package" | awk '{print $2}' | grep -v '^root/root$'; then fail "files not owned by root"; fi
done

step "lintian"
lintian --fail-on error,warning "$deb" "$dev" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error,warning "$deb" "$dev" >/dev/null 2>&1 || fail "lintian reports errors or warnings"

# Holds the package manager's lock for a few seconds, as a desktop's automatic updates do, and
# waits until it is held.
hold_package_lock() {
  python3 - "$work/held" <<'HOLD' &
import fcntl, os, sys, time
locks = [os.open(p, os.O_RDWR | os.O_CREAT) for p in ("/var/lib/dpkg/lock-frontend", "/var/lib/apt/lists/lock")]
for lock in locks:
    fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[1], "w").close()
time.sleep(4)
HOLD
  while [ ! -e "$work/held" ]; do sleep 0.1; done
  rm "$work/held"
}

step "apt-get install, while another program holds the lock for a while"
installed_here=1
hold_package_lock
apt_get install -y -qq "$deb" "$dev" >/dev/null 2>"$work/err" || fail "install: $(cat "$work/err")"
grep -q "Waiting for the package manager: It is held by process" "$work/err" || fail "install did not wait for the lock"
dpkg -L zarn zarn-dev | sort -u >"$work/files"
echo "$(wc -l <"$work/files") paths installed"

step "installed files"
# Minimal images may tell dpkg to leave out manual pages and documentation (path-exclude); then
# those are checked in the package as built.
files=""
if grep -qsE "^path-exclude.*/usr/share/(man|doc)" /etc/dpkg/dpkg.cfg.d/*; then
  files=$work/deb
  dpkg-deb -x "$deb" "$files"
  echo "dpkg excludes documentation here: checking it in the package"
fi
for program in zarn zarn-frames; do
  [ "$(command -v $program)" = /usr/bin/$program ] || fail "$program is not /usr/bin/$program"
  file /usr/bin/$program | grep -q ", stripped" || fail "$program is not stripped"
  if readelf -d /usr/bin/$program | grep -qE "RPATH|RUNPATH"; then fail "$program has an RPATH"; fi
  [ "$($program --version)" = "$program $version" ] || fail "$program --version"
  $program --help | grep -q "^usage: $program" || fail "$program --help"
done
set +e
env -u DISPLAY zarn --bogus >"$work/out" 2>"$work/err"; status=$?
set -e
[ $status -eq 2 ] && [ ! -s "$work/out" ] && grep -q "unexpected argument '--bogus'" "$work/err" || fail "zarn --bogus: status $status"
desktop-file-validate /usr/share/applications/zarn.desktop || fail "desktop entry"
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/zarn.png
  file "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "icon $icon: $(file "$icon")"
done
for page in zarn zarn-frames; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$files/usr/share/man/man1/$page.1.gz" 2>&1 >"$work/$page.txt")
  [ -z "$warnings" ] || fail "man page $page: $warnings"
  grep -q "^NAME" "$work/$page.txt" && grep -q "$page -" "$work/$page.txt" || fail "man page $page does not render"
done
for doc in copyright changelog.gz README.md; do [ -s "$files/usr/share/doc/zarn/$doc" ] || fail "no /usr/share/doc/zarn/$doc"; done
grep -q "Natural Earth" "$files/usr/share/doc/zarn/copyright" || fail "copyright does not credit Natural Earth"

step "installed zarn-frames"
mkdir "$work/frames"
t0=$SECONDS
zarn-frames --gif "$work/turn.gif" --ticks 360
echo "a whole turn as a GIF: $(stat -c %s "$work/turn.gif") bytes in $((SECONDS - t0)) s"
delays=$(identify -format "%T\n" "$work/turn.gif" | sort | uniq -c | awk '{print $1 "x" $2}')
[ "$delays" = "360x5" ] || fail "GIF frames and delays: $delays"
identify -verbose "$work/turn.gif[0]" | grep -q "Iterations: 0" || fail "the GIF does not loop for ever"
# Frames decoded by another decoder (ImageMagick's) equal the PNG frames of the same run.
zarn-frames --click --ticks 20 --click --gif "$work/short.gif" --save-each "$work/frames/%03d.png" --ticks 30
convert "$work/short.gif" -coalesce "$work/frames/gif-%03d.png"
for n in $(seq 1 30); do
  diff=$(compare -metric AE "$work/frames/$(printf %03d $((n + 20))).png" "$work/frames/gif-$(printf %03d $((n - 1))).png" null: 2>&1 || true)
  [ "$diff" = 0 ] || fail "GIF frame $n differs from the PNG frame in $diff pixels"
done
set +e
zarn-frames --save-each "$work/x%s.png" --ticks 1 2>"$work/err"; status=$?
set -e
[ $status -eq 2 ] && grep -q "only %d, %0Nd" "$work/err" || fail "zarn-frames took a %s pattern (status $status)"
ls "$work" | grep -q "^x" && fail "zarn-frames wrote a file for a refused pattern"
set +e
zarn-frames --ticks 1 --save /dev/full 2>"$work/err"; full=$?
runuser -u nobody -- zarn-frames --ticks 1 --save "$work/denied.png" 2>"$work/err2"; denied=$?
set -e
[ $full -eq 1 ] && grep -q "cannot write /dev/full: No space left on device" "$work/err" || fail "disk full: $(cat "$work/err")"
[ $denied -eq 1 ] && grep -q "cannot write $work/denied.png: Permission denied" "$work/err2" || fail "permission: $(cat "$work/err2")"

step "installed zarn under Xvfb, and the example against the installed library"
cmake -S "$src/examples/cube" -B "$work/cube" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cube" >/dev/null
grep -q "/usr/lib/.*libzarn_plot.a" "$work/cube/build.ninja" || fail "the example did not link the installed library"
if grep -q "$src/\(platform\|plot\)" "$work/cube/build.ninja"; then fail "the example used the source tree"; fi
"$work/cube/zarn-cube" "$work/cube.png"
ZARN=/usr/bin/zarn CUBE_PNG="$work/cube.png" python3 tests/package/test_installed.py

step "apt-get remove --purge, while another program holds the lock for a while"
hold_package_lock
apt_get remove -y -qq --purge zarn zarn-dev >/dev/null 2>"$work/err" || fail "remove: $(cat "$work/err")"
grep -q "Waiting for the package manager" "$work/err" || fail "removal did not wait for the lock"
installed_here=0
left=0
while read -r path; do
  # Every file must go. A directory may stay while it holds something else (/usr/bin, the icon
  # theme's cache beside our icon folders) or belongs to another package too.
  if [ -d "$path" ]; then
    if [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
      echo "left behind: empty $path"
      left=1
    fi
  elif [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path"
    left=1
  fi
done <"$work/files"
[ $left -eq 0 ] || fail "files left after removal"
if dpkg-query -W zarn zarn-dev 2>/dev/null | grep -q .; then fail "packages still known to dpkg"; fi

step "passed"
