#!/usr/bin/env bash
# Builds the programs in build/ (Release, without the tests) for
# scripts/run.sh and scripts/run2.sh: says in one line what it builds,
# where and with how many jobs, and keeps the lines of cmake and make in
# build/build.log. A failed build shows the end of that log and where the
# whole log is, and ends with status 1.
#   scripts/build-quietly.sh WHAT JOBS [TARGET]
# WHAT names what is built (for that line); TARGET limits the build to one
# target and what it needs (all of them when not given).
set -euo pipefail
cd "$(dirname "$0")/.."
what=$1
jobs=$2
target=${3:-}
log=build/build.log
mkdir -p build
echo "Building $what in $PWD/build: Release, $jobs jobs"
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNV_BUILD_TESTS=OFF &&
       cmake --build build -j"$jobs" ${target:+--target "$target"}; } >"$log" 2>&1; then
  echo "The build failed. The end of its log:" >&2
  tail -n 40 "$log" >&2
  echo "The whole log: $PWD/$log" >&2
  exit 1
fi
