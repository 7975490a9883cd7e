#!/usr/bin/env bash
# Formats the C++ sources as .clang-format says, in place; with --check changes nothing and fails,
# naming each file and line, where a file differs from its formatted self.
#
# usage: scripts/format.sh [--check] [FILE...]   (by default every .cpp and .h file in git)
#
# earth/CoastLine.cpp is left out: it is generated, byte for byte, by tools/coastgen.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
case "${1:-}" in -*) echo "usage: scripts/format.sh [--check] [FILE...]" >&2; exit 2 ;; esac

format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "scripts/format.sh: clang-format is not installed (scripts/deps.sh format)" >&2; exit 1; }
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -vx 'earth/CoastLine.cpp')
fi

if [ $check -eq 0 ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
if ! "$format" --dry-run --Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/zarn-format.$$"; then
  # file:line of each place that differs, once
  grep -E "^[^ ].*: error:" "${TMPDIR:-/tmp}/zarn-format.$$" | sed -E 's/^([^:]+:[0-9]+):[0-9]+: error:.*/\1/' | uniq
  unformatted=$(grep -E "^[^ ].*: error:" "${TMPDIR:-/tmp}/zarn-format.$$" | cut -d: -f1 | sort -u | wc -l)
  rm -f "${TMPDIR:-/tmp}/zarn-format.$$"
  echo "scripts/format.sh: $unformatted of ${#files[@]} files differ from .clang-format (scripts/format.sh formats them)" >&2
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/zarn-format.$$"
echo "all ${#files[@]} files formatted as .clang-format says"
