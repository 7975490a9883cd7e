#!/usr/bin/env bash
# Installs the Debian packages that one or more purposes need, those that are missing only (through
# sudo when not run as root), waiting while another program holds the package manager's lock.
#
# usage: scripts/deps.sh PURPOSE...
#   run       build the globe and the tools, and run them
#   format    check the code against .clang-format
#   unit      the unit tests and the benchmarks (the build tree of scripts/test.sh)
#   e2e       the real window under Xvfb, with and without window managers
#   package   the Debian package built, checked, installed and removed
#   sanitize  the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
#   clang     everything built with clang
#   fuzz      fuzzing the plotting component (clang's libFuzzer)
#   web       the web page and its unit tests built for WebAssembly and run under node
#   browser   the page in headless chromium, compared with the desktop's frames
#   windows   the Windows program (mingw-w64), its installer and its tests under wine
#   test      all of the tests above
set -euo pipefail

usage() {
  {
    echo "usage: scripts/deps.sh PURPOSE..., each of:"
    sed -n 's/^#   /  /p' "$0"
  } >&2
  exit 2
}

# What building the desktop tree needs: the compiler and the tools' PNG and GIF writers (the
# tools are configured in every desktop build); then the window's X libraries: xcb with its shm,
# render and xkb extensions, and xkbcommon for the keyboard.
build=(g++ cmake ninja-build pkg-config libpng-dev libgif-dev)
window=(libxcb1-dev libxcb-shm0-dev libxcb-render0-dev libxcb-xkb-dev libxkbcommon-dev libxkbcommon-x11-dev)
gtest=(googletest libgtest-dev)
# The virtual display, its tools, window managers (openbox; fluxbox, which frames a window once it
# is mapped; i3, which tiles; picom, which composites beside openbox), and an X input method
# (uim-xim) for the test that keys still reach the window while one runs.
xserver=(xvfb xdotool x11-utils x11-apps x11-xserver-utils x11-xkb-utils wmctrl imagemagick openbox fluxbox i3-wm
         picom python3 procps uim-xim)

packages_of() {
  case "$1" in
    run) echo "${build[@]}" "${window[@]}" ;;
    format) echo clang-format ;;
    unit) echo "${build[@]}" "${window[@]}" "${gtest[@]}" libbenchmark-dev ;;
    e2e) packages_of unit; echo "${xserver[@]}" ;;
    package) packages_of unit; echo "${xserver[@]}" dpkg-dev lintian desktop-file-utils man-db file binutils ;;
    sanitize) echo "${build[@]}" "${gtest[@]}" ;;
    clang) packages_of unit; echo clang ;;
    fuzz) echo "${build[@]}" clang libclang-rt-14-dev ;;
    web) echo cmake ninja-build emscripten binaryen nodejs googletest ;;
    browser) packages_of unit; echo nodejs npm chromium ;;
    # The cross compiler (its POSIX-thread flavour: GoogleTest needs std::mutex) and the installer's;
    # the host's compiler and libraries for the tools that draw the icon and the frames the tests
    # compare; wine, a virtual X server and its tools for the tests.
    windows) echo "${build[@]}" python3 googletest g++-mingw-w64-x86-64-posix nsis wine64 wine \
                  xvfb xdotool x11-utils x11-apps wmctrl openbox imagemagick ;;
    test) for p in format unit e2e package sanitize clang fuzz web browser windows; do packages_of "$p"; done ;;
    *) echo "scripts/deps.sh: unknown purpose '$1'" >&2; usage ;;
  esac
}

[ $# -gt 0 ] || usage
wanted=()
for purpose in "$@"; do
  list=$(packages_of "$purpose") || exit 2
  for p in $list; do wanted+=("$p"); done
done

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  # A node from outside Debian brings its own npm.
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
source "$(dirname "$0")/apt.sh"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
