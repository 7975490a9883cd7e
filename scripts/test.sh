#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit tests, the soak, the
# real window under Xvfb (tests/e2e), a short benchmark run, the Debian package built, installed,
# used and removed (tests/package, needs root), the unit tests again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, everything built with clang (all builds treat
# warnings as errors), a bounded fuzzing run of the plotting
# component (FUZZ_SECONDS, 60 by default), the web page: the unit tests built for WebAssembly
# under node and the page in headless chromium, and Windows: the program and its unit tests
# cross-built with mingw-w64 and run under wine, the release files checked and the installer tried.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== benchmarks (short run)"
build/bench/zarn_bench --benchmark_min_time=0.2

echo "== the Debian package, installed and removed (tests/package, about 2 minutes)"
timeout 900 tests/package/test_package.sh build

echo "== sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_WERROR=ON -DZARN_SANITIZE=ON -DZARN_WINDOW=OFF -DZARN_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE soak)

echo "== everything built with clang as well, warnings as errors"
CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_WERROR=ON >/dev/null
cmake --build build-clang -j "$jobs"

echo "== fuzzing the plotting component (${FUZZ_SECONDS:-60} s)"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_WERROR=ON -DZARN_FUZZ=ON \
  -DZARN_WINDOW=OFF -DZARN_BENCH=OFF -DZARN_TESTS=OFF >/dev/null
cmake --build build-fuzz --target plot_fuzz
mkdir -p build-fuzz/corpus
cp tests/fuzz/corpus/* build-fuzz/corpus/
if ! build-fuzz/plot_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 build-fuzz/corpus \
    >build-fuzz/fuzz.log 2>&1; then
  tail -60 build-fuzz/fuzz.log
  echo "fuzzing found a failure; the input is saved as crash-* in $(pwd)"
  exit 1
fi
grep -E "^Done|stat::number_of_executed_units" build-fuzz/fuzz.log

echo "== the web page: the unit tests built for WebAssembly under node, then the page in headless chromium"
scripts/web.sh --tests
(cd build-web && ctest --output-on-failure -j "$jobs" -LE soak)
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/browser_test.js build-web/site build/tools/zarn-frames

echo "== Windows: cross-built, the unit tests under wine, the release files and the installer (scripts/windows.sh --tests)"
scripts/windows.sh --tests
