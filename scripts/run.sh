#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts Norvalith (any
# arguments go to the program: files to open). scripts/install-desktop.sh
# then puts it in the desktop's menu and lets .nvs session files open with it.
# NV_JOBS limits the build's jobs (all cores). The build says one line; its
# log is build/build.log (scripts/build-quietly.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${NV_JOBS:-$(nproc)}
scripts/build-quietly.sh "Norvalith and its tools" "$jobs"
# The install step of the levels control: its class goes into the class
# store build/bin/NvClasses.ini, beside the programs, where they look for it
# (again each time, so the store names this build's module; the build
# registers it there as well). What it says of its success goes to the log.
build/bin/nvregsvr --store build/bin/NvClasses.ini build/bin/NVLevelsCtrl.ocx >>build/build.log
exec build/bin/norvalith "$@"
