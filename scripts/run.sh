#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts Norvalith (any
# arguments go to the program: files to open). scripts/install-desktop.sh
# then puts it in the desktop's menu and lets .nvs session files open with it.
# NV_JOBS limits the build's jobs (all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${NV_JOBS:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNV_BUILD_TESTS=OFF
cmake --build build -j"$jobs"
# The install step of the levels control: its class goes into the class
# store build/bin/NvClasses.ini, beside the programs, where they look for it
# (again each time, so the store names this build's module; the build
# registers it there as well).
build/bin/nvregsvr --store build/bin/NvClasses.ini build/bin/NVLevelsCtrl.ocx
exec build/bin/norvalith "$@"
