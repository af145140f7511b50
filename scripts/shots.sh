#!/usr/bin/env bash
# Makes the pictures of windows and dialogs for a person to look at. They
# come from the test programs' cases in suites named <Something>Shots, which
# CTest leaves out (a picture cannot fail); this script builds the Release
# test build (build-rel, as scripts/test.sh does) and runs every such case on
# Qt's offscreen platform.
#
#   scripts/shots.sh                 pictures into build-rel/shots/
#   scripts/shots.sh FOLDER          pictures into FOLDER
#   scripts/shots.sh FOLDER FILTER   only the cases matching the GoogleTest
#                                    filter (default *Shots.*)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-rel/shots}
filter=${2:-*Shots.*}
scripts/install-deps.sh
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DNV_SANITIZE=OFF -DNV_BUILD_TESTS=ON >/dev/null
cmake --build build-rel -j"$(nproc)"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Every way the test programs name their picture folder.
export QT_QPA_PLATFORM=offscreen NV_SHOTS="$out" NV_SHOTS_DIR="$out" NV2_SHOT_DIR="$out"
failed=0
for program in build-rel/bin/nvtest_*; do
  [[ -x "$program" ]] || continue
  # Only programs that hold such cases.
  if "$program" --gtest_list_tests --gtest_filter="$filter" | grep -q '^  '; then
    echo "== $(basename "$program")"
    "$program" --gtest_filter="$filter" --gtest_brief=1 || failed=1
  fi
done
echo "Pictures in $out:"
ls "$out"
exit $failed
