#!/usr/bin/env bash
# A stand-in for a test program under the leak checker, for the test runner's own test:
#   fake_test_program.sh HOW RUNS_FILE [--gtest_list_tests]
# counts its runs in RUNS_FILE and ends as HOW says, on its first run or on every run.
set -u
how=$1
runs_file=$2
runs=$(( $(cat "$runs_file" 2>/dev/null || echo 0) + 1 ))
echo "$runs" >"$runs_file"

tracer_fault() {
  echo "Tracer caught signal $1: addr=0xe08 pc=0x7f3a5c2e1b2a sp=0x7f3a5a1ffd80" >&2
  echo "==4242==LeakSanitizer has encountered a fatal error." >&2
  echo "==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1" >&2
  echo "==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)" >&2
  exit 1
}

if [ "${3:-}" = --gtest_list_tests ]; then
  printf 'Suite.\n  Case\n'
  case $how in
    tracer-first) [ "$runs" -eq 1 ] && tracer_fault 11 ;;
  esac
  exit 0
fi

echo "[==========] Running 1 test from 1 test suite."
echo "[ RUN      ] Suite.Case"
case $how in
  failed*)
    echo "case.cpp:12: Failure"
    echo "[  FAILED  ] Suite.Case (3 ms)"
    echo "[==========] 1 test from 1 test suite ran. (3 ms total)"
    echo "[  PASSED  ] 0 tests."
    echo "[  FAILED  ] 1 test, listed below:"
    echo "[  FAILED  ] Suite.Case"
    ;;
  crashed*)
    echo "AddressSanitizer:DEADLYSIGNAL" >&2
    ;;
  *)
    echo "[       OK ] Suite.Case (3 ms)"
    echo "[==========] 1 test from 1 test suite ran. (3 ms total)"
    echo "[  PASSED  ] 1 test."
    ;;
esac
case $how in
  passed) exit 0 ;;
  tracer-first) [ "$runs" -eq 1 ] && tracer_fault 11; exit 0 ;;
  tracer-always | failed-tracer | crashed-tracer) tracer_fault 11 ;;
  tracer-other-signal) tracer_fault 7 ;;
  failed | passed-then-exit-1) exit 1 ;;
  leak)
    echo "==4242==ERROR: LeakSanitizer: detected memory leaks" >&2
    echo "Direct leak of 10 byte(s) in 1 object(s) allocated from:" >&2
    echo "SUMMARY: AddressSanitizer: 10 byte(s) leaked in 1 allocation(s)." >&2
    exit 1
    ;;
  runtime-error-tracer)
    echo "case.cpp:40:7: runtime error: signed integer overflow" >&2
    tracer_fault 11
    ;;
esac
echo "unknown HOW: $how" >&2
exit 2
