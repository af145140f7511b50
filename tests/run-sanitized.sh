#!/usr/bin/env bash
# Runs one test program of the sanitizer build: CTest puts it in front of
# every test command there (and of the listing that finds a program's
# tests).
#
# LeakSanitizer checks for leaks as the process exits, from a tracer that
# stops every thread of the process. Now and then, mostly under load, that
# tracer crashes itself ("Tracer caught signal 11", then "LeakSanitizer has
# encountered a fatal error"): the leak check never ran, and the process
# fails whatever the test did. Such a run says nothing of the test, so it
# runs again, at most twice more. Every other result stands as it is: a
# failed test, a sanitizer's report and a leak fail at once.
set -u
# The sanitizers' options, ahead of any the caller gave (a later option
# wins). The leak checker's tracer kept its own record of each thread's
# dynamic TLS, through its hook on __tls_get_addr, and with the Qt plugins
# this suite loads that record came out corrupt: the tracer crashed as a
# program ended ("Tracer caught signal 11"). Without the hook the dynamic
# TLS blocks are still found as the heap blocks they are, reached from each
# thread's TLS, so leaks are reported as before.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The copy of the error output lives in a file without a name: made, held
# open and removed at once, so nothing stays behind however the run ends
# (a time limit kills this script with the test).
errors=$(mktemp) || exit 1
exec 4<>"$errors"
rm -f "$errors"
status=1
for attempt in 1 2 3; do
  # The program's error output goes on to ours through tee, which keeps
  # a copy; its standard output goes straight on (descriptor 3).
  { "$@" 2>&1 1>&3 3>&- | tee /dev/fd/4 >&2 3>&-; status=${PIPESTATUS[0]}; } 3>&1
  if [ "$status" -eq 0 ] || ! grep -q "LeakSanitizer has encountered a fatal error" /dev/fd/4; then
    exit "$status"
  fi
  echo "run-sanitized.sh: LeakSanitizer's tracer failed as the program ended (run $attempt of 3)." >&2
done
exit "$status"
