#!/usr/bin/env bash
# Installs what is missing, builds everything twice and runs every test in
# both builds:
#   build-test  Debug with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-rel   Release, optimised as the programs ship, where the program
#               runs at its own speed
# The two builds compile side by side from one pool of jobs (one make whose
# job slots both builds share), so neither waits for the other's last steps.
# Both test runs go to the end; the script fails if either failed. NV_JOBS
# limits the jobs of the builds and of the test runs (all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${NV_JOBS:-$(nproc)}
start=$SECONDS

# The sanitizer build keeps line tables only (-g1): enough for the file
# and line of every frame of a sanitizer's report, at a fraction of the
# objects' size and the build's time.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DNV_SANITIZE=ON -DNV_BUILD_TESTS=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DNV_SANITIZE=OFF -DNV_BUILD_TESTS=ON
make -j"$jobs" --no-print-directory -f - <<'EOF'
all: build-test build-rel
build-test build-rel:
	+$(MAKE) --no-print-directory -C $@
.PHONY: all build-test build-rel
EOF
built=$SECONDS

run_suite() {
  local folder=$1 began=$SECONDS status=0
  # CTest leaves the list of an earlier run's failures when none fail now.
  rm -f "$folder/Testing/Temporary/LastTestsFailed.log"
  # The suite's cases have their own time limit (tests/NvTest.cmake); the
  # same holds for every other test.
  # What CTest prints goes to a log of its own as well, which the summary
  # below reads: each failed test's output as CTest printed it.
  (cd "$folder" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 180 \
    --output-log Testing/Temporary/SuiteOutput.log) || status=$?
  echo "$folder: tests took $((SECONDS - began)) s" >&2
  return $status
}
# What a failed test printed, again at the end of the output, where a
# reader of a long log looks first.
summarise() {
  local folder=$1 list=$1/Testing/Temporary/LastTestsFailed.log
  [[ -s $list ]] || return 0
  echo "== $folder: failed tests" >&2
  cat "$list" >&2
  local number name
  while IFS=: read -r number name; do
    echo "== $folder: $name (last 80 lines of its output)" >&2
    # From its result line ("243/1403 Test  #775: name ...***Failed") to
    # the next test's start or result.
    awk -v n="$number" '
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { on = ($0 ~ ("Test +#" n ": ")); if (on) print; next }
      /^ +Start +[0-9]+: / { on = 0 }
      on' "$folder/Testing/Temporary/SuiteOutput.log" | tail -n 80 >&2
  done < "$list"
}
failed=0
run_suite build-test || failed=1
run_suite build-rel || failed=1
summarise build-test
summarise build-rel

echo "Both builds: $((built - start)) s; both test runs: $((SECONDS - built)) s; in all $((SECONDS - start)) s" >&2
exit $failed
