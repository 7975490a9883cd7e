#!/usr/bin/env bash
# Runs the tests, stage by stage; each stage installs what it needs (scripts/deps.sh) and builds
# only what it uses. With no stage named, every stage in this order; named ones run in this order
# too. Every build treats compiler warnings as errors. CI runs them all (.ci/run).
#
# usage: scripts/test.sh [STAGE...]
#
#   format    the code as .clang-format says (scripts/format.sh --check)
#   unit      the unit tests, the 100,000-tick soak and a short benchmark run (build/)
#   e2e       the real window under Xvfb (tests/e2e; about a minute; build/)
#   package   the Debian package built, checked with lintian, installed, used and removed
#             (tests/package, about two minutes; needs root, skipped otherwise; build/)
#   sanitize  the unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#   clang     everything built with clang
#   fuzz      fuzzing the plotting component (FUZZ_SECONDS, 60 by default)
#   web       the unit tests built for WebAssembly under node, and the page in headless chromium
#   windows   the Windows program and its tests under wine (scripts/windows.sh --tests)
set -euo pipefail
cd "$(dirname "$0")/.."

all=(format unit e2e package sanitize clang fuzz web windows)
# The usage on stderr with status 2; --help asks for it on stdout with status 0.
usage() {
  local status=2
  [ "${1:-}" = --help ] && status=0
  {
    echo "usage: scripts/test.sh [STAGE...], each of (all by default):"
    sed -n 's/^#   /  /p' "$0"
  } >&2
  exit $status
}

wanted=()
for arg in "$@"; do
  if [ "$arg" = -h ] || [ "$arg" = --help ]; then usage --help 2>&1; fi
  case " ${all[*]} " in
    *" $arg "*) wanted+=("$arg") ;;
    *)
      echo "scripts/test.sh: unknown stage '$arg'" >&2
      usage
      ;;
  esac
done
[ $# -gt 0 ] || wanted=("${all[@]}")

jobs=$(nproc)
skipped=()

# unit, e2e, package and web share one optimised build of everything (build/).
configure_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_WERROR=ON -DZARN_WINDOW=ON -DZARN_TESTS=ON \
    -DZARN_BENCH=ON >/dev/null
}

stage_format() {
  scripts/deps.sh format
  scripts/format.sh --check
}

stage_unit() {
  scripts/deps.sh unit
  configure_build
  cmake --build build -j "$jobs"
  (cd build && ctest --output-on-failure -j "$jobs" -LE e2e)
  echo "== benchmarks (short run)"
  build/bench/zarn_bench --benchmark_min_time=0.2
}

stage_e2e() {
  scripts/deps.sh e2e
  configure_build
  cmake --build build -j "$jobs" --target zarn zarn-frames
  (cd build && ctest --output-on-failure -L e2e)
}

stage_package() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: the package test installs and removes Debian packages, which needs root (sudo scripts/test.sh package)"
    skipped+=(package)
    return
  fi
  scripts/deps.sh package
  configure_build
  cmake --build build -j "$jobs"
  timeout 900 tests/package/test_package.sh build
}

stage_sanitize() {
  scripts/deps.sh sanitize
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_WERROR=ON -DZARN_SANITIZE=ON -DZARN_WINDOW=OFF \
    -DZARN_BENCH=OFF >/dev/null
  cmake --build build-sanitize -j "$jobs"
  (cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE soak)
}

stage_clang() {
  scripts/deps.sh clang
  CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_WERROR=ON >/dev/null
  cmake --build build-clang -j "$jobs"
}

stage_fuzz() {
  scripts/deps.sh fuzz
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_WERROR=ON -DZARN_FUZZ=ON \
    -DZARN_WINDOW=OFF -DZARN_BENCH=OFF -DZARN_TESTS=OFF >/dev/null
  cmake --build build-fuzz --target plot_fuzz
  mkdir -p build-fuzz/corpus
  cp tests/fuzz/corpus/* build-fuzz/corpus/
  echo "fuzzing for ${FUZZ_SECONDS:-60} s"
  if ! build-fuzz/plot_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 build-fuzz/corpus \
      >build-fuzz/fuzz.log 2>&1; then
    tail -60 build-fuzz/fuzz.log
    echo "fuzzing found a failure; the input is saved as crash-* in $(pwd)"
    return 1
  fi
  grep -E "^Done|stat::number_of_executed_units" build-fuzz/fuzz.log
}

stage_web() {
  scripts/deps.sh web browser
  scripts/web.sh --tests
  (cd build-web && ctest --output-on-failure -j "$jobs" -LE soak)
  # The page's frames are compared with the desktop's, drawn by zarn-frames.
  configure_build
  cmake --build build -j "$jobs" --target zarn-frames
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  node tests/web/browser_test.js build-web/site build/tools/zarn-frames
}

stage_windows() {
  if [ ! -x scripts/windows.sh ]; then
    echo "the windows stage runs scripts/windows.sh --tests, and this tree has no scripts/windows.sh" >&2
    return 1
  fi
  scripts/windows.sh --tests
}

for stage in "${all[@]}"; do
  case " ${wanted[*]} " in *" $stage "*) ;; *) continue ;; esac
  echo "== $stage"
  "stage_$stage"
done
passed=()
for stage in "${wanted[@]}"; do
  case " ${skipped[*]} " in *" $stage "*) ;; *) passed+=("$stage") ;; esac
done
echo "== passed: ${passed[*]:-none}${skipped[*]:+; skipped: ${skipped[*]}}"
