#!/usr/bin/env bash
# Builds the globe's web page: installs what is missing (emscripten, binaryen, nodejs; googletest
# for the unit tests), compiles the program to WebAssembly with emscripten into build-web/ and writes
# build-web/site/, a folder that any static file server can serve, for example:
#
#   scripts/web.sh
#   python3 -m http.server --directory build-web/site 8000    # then open http://localhost:8000/
#
# With --tests it also builds the unit tests for WebAssembly (run them with ctest in build-web).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web

# emscripten's tools load Debian's node modules (acorn), also when another node comes first on the
# PATH. The tests run under node; its built-in fetch cannot load the .wasm from a file, so it is off.
export NODE_PATH=/usr/share/nodejs
node=$(command -v node || command -v nodejs)
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$node;--no-experimental-fetch" >/dev/null
if [ "${1:-}" = "--tests" ]; then
  cmake --build build-web -j "$(nproc)"
else
  cmake --build build-web -j "$(nproc)" --target zarn_web
fi

site=build-web/site
wasm=$(stat -c %s "$site/zarn.wasm")
js=$(stat -c %s "$site/zarn.js")
echo "Built $site: zarn.wasm $wasm bytes, zarn.js $js bytes, $(( (wasm + js) / 1024 )) KiB together" \
     "($(( ($(gzip -9c "$site/zarn.wasm" | wc -c) + $(gzip -9c "$site/zarn.js" | wc -c)) / 1024 )) KiB gzipped)"
