#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/) and runs each target for a
# given time, starting from its corpus in tests/fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [--time SECONDS] [--jobs N] [--seed] [--merge] [TARGET...]
#
#   --time S   run each target S seconds (default 60)
#   --jobs N   fuzz N targets at a time, one process each (default 2); keep N
#              at the cores you can spare
#   --seed     first write seed inputs with the project's writers (nvfuzz_seeds)
#              and put them into the corpus in place of the earlier seed-* files
#   --merge    afterwards merge what the run found into the corpus, keeping
#              only the inputs that add coverage (and every repro-* and seed-*
#              file)
#   TARGET     the targets to run (default: all; nvfuzz_replay --list names them)
#
# A run's inputs go to build-fuzz/fuzz-work/<target>/, its findings (crash-,
# leak-, timeout-, oom- files) to build-fuzz/fuzz-findings/<target>/. A
# finding is kept as tests/fuzz/corpus/<target>/repro-<what> once it is
# fixed, so CTest replays it in every build (test fuzz_replay_<target>).
# The table at the end gives each target's executions, executions per
# second, coverage (libFuzzer's cov and ft of its last status line), the
# corpus it ended with (inputs/size) and its findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
jobs=2
seed=0
merge=0
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --time) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --seed) seed=1; shift ;;
    --merge) merge=1; shift ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

scripts/install-deps.sh --fuzz
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNV_SANITIZE=ON \
  -DNV_BUILD_TESTS=ON -DNV_BUILD_FUZZERS=ON > "$build.configure.log" || { cat "$build.configure.log"; exit 1; }
rm -f "$build.configure.log"
if [[ ${#targets[@]} -eq 0 ]]; then
  cmake --build "$build" -j"$jobs" --target nvfuzz_replay
  mapfile -t targets < <("$build/bin/nvfuzz_replay" --list)
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("nvfuzz_$t"); done
[[ $seed -eq 1 ]] && build_targets+=(nvfuzz_seeds)
cmake --build "$build" -j"$jobs" --target "${build_targets[@]}"

corpus=tests/fuzz/corpus
work="$build/fuzz-work"
findings="$build/fuzz-findings"
export TMPDIR="$PWD/$build/fuzz-tmp"
mkdir -p "$work" "$findings" "$TMPDIR"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export QT_QPA_PLATFORM=offscreen

# Keeps only the inputs of the given folders that add coverage, as the new
# corpus of the target; its repro-* and seed-* files always stay, and the
# merge adds only what covers more than they do.
merge_into_corpus() {
  local t="$1"; shift
  local merged
  merged=$(mktemp -d)
  find "$corpus/$t" -maxdepth 1 -type f \( -name 'repro-*' -o -name 'seed-*' \) -exec cp {} "$merged/" \;
  "$build/bin/nvfuzz_$t" -merge=1 -close_fd_mask=3 "$merged" "$corpus/$t" "$@" > "$work/$t.merge.log" 2>&1
  find "$corpus/$t" -maxdepth 1 -type f ! -name 'repro-*' ! -name 'seed-*' -delete
  cp "$merged"/* "$corpus/$t/" 2>/dev/null || true
  rm -rf "$merged"
}

# The seeds stay in the corpus under their names, as the writers make them
# now, so a test can tell a corpus made from other seeds (the session
# reader's: SessionTest.TheSessionSeedsOpenAndTheCorpusHoldsThem).
if [[ $seed -eq 1 ]]; then
  rm -rf "$build/fuzz-seeds"
  "$build/bin/nvfuzz_seeds" "$build/fuzz-seeds"
  for t in "${targets[@]}"; do
    mkdir -p "$corpus/$t"
    [[ -d "$build/fuzz-seeds/$t" ]] || continue
    find "$corpus/$t" -maxdepth 1 -type f -name 'seed-*' -delete
    cp "$build/fuzz-seeds/$t"/seed-* "$corpus/$t/"
    merge_into_corpus "$t"
  done
fi

run_target() {
  local t="$1"
  rm -rf "${work:?}/$t" "${findings:?}/$t"
  mkdir -p "$work/$t" "$findings/$t"
  cp "$corpus/$t"/* "$work/$t/" 2>/dev/null || true
  # The image plugins Qt loads keep thread-local storage that the leak
  # check of clang 14 on this C library sometimes fails to walk at the end
  # of a run ("Tracer caught signal 11"); that target's leak check leaves
  # thread-local storage out (the replay in the gcc build checks it whole).
  local lsan="$LSAN_OPTIONS"
  [[ "$t" == photo_import ]] && lsan="$lsan:use_tls=0"
  LSAN_OPTIONS="$lsan" "$build/bin/nvfuzz_$t" "$work/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/$t/" > "$work/$t.log" 2>&1 || true
}

# N targets at a time.
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [[ $running -ge $jobs ]]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

# Coverage as libFuzzer counts it in its last status line ("#N DONE cov: C
# ft: F corp: U/S ..."): cov the code edges reached, ft the features (edges
# with hit counts and the like), corp the inputs of the run's corpus.
status_field() {
  { grep -E '^#[0-9]+[[:space:]]+(DONE|INITED|NEW|REDUCE|pulse|RELOAD)' "$2" || true; } |
    { grep -o "$1: [0-9/]*[a-zA-Z]*" || true; } | tail -1 | awk '{print $2}'
}

printf '%-24s %14s %10s %8s %8s %12s %9s\n' target executions "exec/s" cov ft corpus findings
status=0
for t in "${targets[@]}"; do
  log="$work/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2 + 0}')
  runs=${runs:-0}
  cov=$(status_field cov "$log"); cov=${cov:--}
  ft=$(status_field ft "$log"); ft=${ft:--}
  corp=$(status_field corp "$log"); corp=${corp:--}
  found=$(find "$findings/$t" -type f | wc -l)
  printf '%-24s %14s %10s %8s %8s %12s %9s\n' "$t" "$runs" "$((runs / seconds))" "$cov" "$ft" "$corp" "$found"
  [[ $found -gt 0 ]] && status=1
  [[ $merge -eq 1 ]] && merge_into_corpus "$t" "$work/$t"
done
rm -rf "$TMPDIR"
[[ $status -eq 0 ]] || echo "Findings are in $findings/<target>/; the logs in $work/<target>.log."
exit $status
