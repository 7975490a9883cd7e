#!/usr/bin/env bash
# Regenerates earth/CoastLine.cpp from the Natural Earth land polygons of the npm package
# world-atlas (land-50m.json), and prints how far each outline's points lie from the coast.
# Needs npm; building and running zarn do not.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent world-atlas@2.0.2 >/dev/null && tar xzf world-atlas-2.0.2.tgz)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target coastgen
build/tools/coastgen "$work/package/land-50m.json" earth/CoastLine.cpp
