#!/usr/bin/env bash
# Installs what is missing, builds version 2 and starts it from its program
# folder (build/bin2). NV2_SCREEN=800x600 lays its windows out for a smaller
# screen; NV2_DATA_DIR=<folder> keeps its state and machine files there.
# NV_JOBS limits the build's jobs (all cores). The build says one line; its
# log is build/build.log (scripts/build-quietly.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${NV_JOBS:-$(nproc)}
scripts/build-quietly.sh "Norvalith version 2 (norvalith2)" "$jobs" norvalith2
exec build/bin2/norvalith2 "$@"
