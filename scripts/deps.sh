#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing zarn need, if any are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libx11-dev libx11-xcb-dev libxcb-shm0-dev libxcb-render0-dev
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils x11-apps x11-xserver-utils wmctrl imagemagick openbox python3 procps
  x11-xkb-utils
  libgif-dev
  dpkg-dev lintian desktop-file-utils man-db file binutils
  emscripten binaryen nodejs chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm drives the browser tests; a nodejs from outside Debian brings its own.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
