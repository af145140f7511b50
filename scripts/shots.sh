#!/usr/bin/env bash
# Makes the pictures of windows and dialogs for a person to look at: the
# cases of suites named <Something>Shots, which CTest leaves out (a picture
# cannot fail). Builds the Release test build (build-rel) and runs them on
# Qt's offscreen platform, or under Xvfb with NV_SHOTS_XVFB=1.
#
#   scripts/shots.sh [FOLDER [FILTER]]   pictures into FOLDER (build-rel/shots)
#                                        of the cases FILTER picks (*Shots.*)
# NV_JOBS limits the build's jobs (all cores). Under Xvfb, NV_SHOTS_SIZE sets
# the screen (1024x768) and NV_SHOTS_WM=openbox runs a window manager on it
# (the cases that shoot the whole screen name their pictures after both).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-rel/shots}
filter=${2:-*Shots.*}
scripts/install-deps.sh ${NV_SHOTS_XVFB:+--tools}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DNV_SANITIZE=OFF -DNV_BUILD_TESTS=ON >/dev/null
cmake --build build-rel -j"${NV_JOBS:-$(nproc)}"
mkdir -p "$out"
export NV_SHOTS=$(cd "$out" && pwd) QT_QPA_PLATFORM=offscreen
run=()
if [[ -n "${NV_SHOTS_XVFB:-}" ]]; then
  export QT_QPA_PLATFORM=xcb
  run=(xvfb-run -a -s "-screen 0 ${NV_SHOTS_SIZE:-1024x768}x24")
  if [[ "${NV_SHOTS_WM:-}" == openbox ]]; then
    # The window manager first, the program once it has taken the screen.
    run+=(bash -c 'openbox --sm-disable & wm=$!
      for i in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
      "$@"; status=$?; kill $wm; exit $status' shots-with-wm)
  fi
fi
failed=0
for program in build-rel/bin/nvtest_*; do
  # Only the programs that hold such cases.
  "$program" --gtest_list_tests --gtest_filter="$filter" | grep '^  ' >/dev/null || continue
  echo "== $(basename "$program")"
  "${run[@]}" "$program" --gtest_filter="$filter" --gtest_brief=1 || failed=1
done
ls "$NV_SHOTS"
exit $failed
