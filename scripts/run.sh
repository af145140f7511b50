#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts Norvalith.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNV_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
if [[ -x build/bin/norvalith ]]; then
  exec build/bin/norvalith "$@"
else
  echo "Built the engine and libraries in build/; the norvalith program itself is not part of the build yet."
fi
