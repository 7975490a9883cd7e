#!/bin/sh
# Runs a test program under wine: run-under-wine.sh WINE PROGRAM [ARGUMENTS...]
#
# Now and then, beside other wine programs, wine fails to start a program at all: the test ends
# within a tenth of a second, having printed nothing (GoogleTest's programs always print a first
# line). Such a start is tried once more. A program that printed anything is never run again, so a
# test that ran and failed fails.
wine=$1
shift
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if [ $status -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then break; fi
  [ $attempt -eq 1 ] && echo "run-under-wine.sh: wine started nothing (status $status); trying once more" >&2
done
cat "$out"
cat "$err" >&2
exit $status
