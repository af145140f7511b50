#!/usr/bin/env bash
# Installs what is missing, builds version 2 and starts it from its program
# folder (build/bin2). NV2_SCREEN=800x600 lays its windows out for a smaller
# screen; NV2_DATA_DIR=<folder> keeps its state and machine files there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNV_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target norvalith2
exec build/bin2/norvalith2 "$@"
