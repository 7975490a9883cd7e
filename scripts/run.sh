#!/usr/bin/env bash
# Installs what is missing, builds zarn and starts the globe.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zarn
exec build/zarn
