#!/usr/bin/env bash
# Builds Zarn for 64-bit Windows on Debian: installs what is missing (mingw-w64, nsis, wine, ...),
# cross-builds into build-windows/ with cmake/toolchains/mingw-w64-x86_64.cmake, and makes the
# release files with CPack:
#
#   build-windows/Zarn-<version>-win64.exe   the installer
#   build-windows/Zarn-<version>-win64.zip   the portable zip
#
# With --tests it also builds the unit tests and runs them under wine with ctest (the soak aside),
# with the program under wine on Xvfb (tests/windows/test_wine_window.py), then checks the release
# files (tests/windows/test_release_files.py) and tries the installer in a fresh wine prefix on Xvfb
# (tests/windows/test_installer.py). Wine runs in prefixes inside build-windows/, never ~/.wine.
# For the unit tests this script holds one wine server and one X display (the Windows backend's
# tests make windows) for the whole run: no test starts or stops either.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=0
case "${1:-}" in
  "") ;;
  --tests) tests=1 ;;
  *) echo "usage: scripts/windows.sh [--tests]" >&2; exit 2 ;;
esac

scripts/deps.sh windows

build=build-windows
jobs=$(nproc)
# Also for the host build of the icon tool and the frame exporter, a step of the cross build.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
cmake -S . -B $build -G Ninja --toolchain cmake/toolchains/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZARN_WERROR=ON "-DZARN_NATIVE_FRAMES=$(pwd)/$build/native/tools/zarn-frames" >/dev/null
if [ $tests -eq 1 ]; then
  cmake --build $build -j "$jobs"
else
  cmake --build $build -j "$jobs" --target zarn
fi
(cd $build && cpack >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $build/CMakeCache.txt)
for file in "Zarn-$version-win64.exe" "Zarn-$version-win64.zip"; do
  echo "Built $build/$file: $(stat -c %s "$build/$file") bytes"
done
# The program as shipped: stripped, as in the zip and the installer.
python3 -c 'import sys, zipfile
print("zarn.exe in them: %d bytes" % zipfile.ZipFile(sys.argv[1]).getinfo("zarn.exe").file_size)' \
  "$build/Zarn-$version-win64.zip"
[ $tests -eq 1 ] || exit 0

# No Mono or Gecko to offer when a prefix is made (their dialogs would wait for an answer), and no
# menu entries written into the host's desktop. The tests make their own prefixes in the build.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"

# The unit tests' prefix (the toolchain file's ZARN_WINEPREFIX), its server made persistent before
# any test starts and ended after the last, and a display for the tests that make windows.
export WINEPREFIX=$PWD/$build/wineprefix
mkdir -p "$WINEPREFIX"
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
stop_runner() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$display_file"
}
trap stop_runner EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
# A server still running from an earlier use of the prefix ends first: only a new one can be made
# persistent. The server and the prefix's services outlive these commands: none may hold a pipe.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >/dev/null 2>&1

echo "== Windows: the unit tests under wine, and the program under wine on Xvfb (about two minutes)"
(cd $build && ctest --output-on-failure -j "$jobs" -LE soak)
stop_runner
trap - EXIT

echo "== Windows: the release files"
python3 tests/windows/test_release_files.py $build

echo "== Windows: the installer in a fresh wine prefix (about a minute)"
python3 tests/windows/test_installer.py $build
