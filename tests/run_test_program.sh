#!/usr/bin/env bash
# Runs a test program for ctest (the listing of its tests and each test alike), and runs
# it once more when it ended with exactly the leak checker's own fault after every test
# had passed: the sanitizer runtime's stop-the-world tracer, which looks for leaks as the
# program exits, now and then dies itself ("Tracer caught signal 11", then
# "LeakSanitizer has encountered a fatal error"), and such an end says nothing about the
# program. The second run's end is the verdict, so the same fault twice fails. A run with
# a failed test, a leak or any other sanitizer report, or one that never reached the end
# of its tests, counts as it ended.
#   run_test_program.sh PROGRAM [ARGUMENT...]
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
  exit 2
fi

out=$(mktemp) && err=$(mktemp) || exit 2
trap 'rm -f "$out" "$err"' EXIT

listing=false
for argument in "$@"; do
  [ "$argument" = --gtest_list_tests ] && listing=true
done

# One run: its exit status, its output shown as it comes and kept in $out. A listing is
# read from the standard output by whoever asked for it, so it is kept, its messages
# apart in $err, and shown only for the run that counts.
run() {
  : >"$out"
  : >"$err"
  if $listing; then
    "$@" >"$out" 2>"$err"
    return
  fi
  "$@" 2>&1 | tee "$out"
  return "${PIPESTATUS[0]}"
}

# The run ended with the tracer's fault alone: every test passed (a listing runs none),
# no test failed, and no sanitizer reported anything else.
tracerFaultAlone() {
  local all
  all=$(cat "$out" "$err")
  grep -q 'Tracer caught signal 11: ' <<<"$all" &&
    grep -q 'LeakSanitizer has encountered a fatal error' <<<"$all" &&
    ! grep 'Tracer caught signal' <<<"$all" | grep -qv 'Tracer caught signal 11: ' &&
    ! grep -q -e '^\[  FAILED  \]' -e 'ERROR: [A-Za-z]*Sanitizer' -e 'runtime error: ' <<<"$all" &&
    { $listing || grep -q '^\[  PASSED  \] ' <<<"$all"; }
}

run "$@"
status=$?
if [ $status -ne 0 ] && tracerFaultAlone; then
  echo "run_test_program: every test passed, then the leak checker's tracer failed on its own; running once more" >&2
  run "$@"
  status=$?
fi
if $listing; then
  cat "$out"
  cat "$err" >&2
fi
exit $status
