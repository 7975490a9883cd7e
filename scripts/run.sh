#!/usr/bin/env bash
# Installs what is missing for the globe alone, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_WINDOW=ON -DZARN_TESTS=OFF -DZARN_BENCH=OFF >/dev/null
cmake --build build --target zarn
exec build/zarn
