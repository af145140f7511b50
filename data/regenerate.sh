#!/usr/bin/env bash
# Rebuilds every authored data file from its generator (fixed seeds, so the
# output is identical on every run) into data/program/ (version 3) and
# data/program2/ (version 2).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNV_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
for tool in build/tools/nvgen_*; do
  [[ -x "$tool" ]] || continue
  echo "running $(basename "$tool")"
  "$tool" data/program
done
for tool in build/tools/nvgen2_*; do
  [[ -x "$tool" ]] || continue
  echo "running $(basename "$tool")"
  "$tool" data/program2
done
