# cmake -DKX_RUNNER=<run_test_program.sh> -DKX_FAKE=<fake_test_program.sh> -DKX_WORK=<scratch folder>
#       -P KxTestRunnerCases.cmake
# Runs the test runner on a stand-in test program that ends each way a run can end under
# the leak checker, and expects the runner to run it once more only after the tracer's
# own fault with every test passed, and to fail whatever else failed: a test, a leak,
# another report, the same fault twice.
if(NOT KX_RUNNER OR NOT KX_FAKE OR NOT KX_WORK)
  message(FATAL_ERROR "usage: cmake -DKX_RUNNER=<runner> -DKX_FAKE=<fake program> -DKX_WORK=<scratch folder> -P KxTestRunnerCases.cmake")
endif()

# how | passes (1) or fails (0) | runs | what the case is
set(_cases
  "passed|1|1|every test passes"
  "tracer-first|1|2|every test passes, then the tracer's fault, once"
  "tracer-always|0|2|every test passes, then the tracer's fault, every time"
  "failed|0|1|a test fails"
  "failed-tracer|0|1|a test fails, then the tracer's fault"
  "passed-then-exit-1|0|1|every test passes, then the program ends with exit code 1"
  "leak|0|1|every test passes, then a leak"
  "crashed-tracer|0|1|the program dies before its tests end, then the tracer's fault"
  "tracer-other-signal|0|1|every test passes, then the tracer catches another signal"
  "runtime-error-tracer|0|1|every test passes with a runtime error, then the tracer's fault")

file(REMOVE_RECURSE "${KX_WORK}")
file(MAKE_DIRECTORY "${KX_WORK}")
set(_wrong "")
set(_n 0)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _how)
  list(GET _case 1 _passes)
  list(GET _case 2 _runs)
  list(GET _case 3 _what)
  math(EXPR _n "${_n} + 1")
  set(_count "${KX_WORK}/runs-${_n}")
  execute_process(COMMAND "${KX_RUNNER}" "${KX_FAKE}" ${_how} "${_count}"
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  file(READ "${_count}" _ran)
  string(STRIP "${_ran}" _ran)
  if(_result EQUAL 0)
    set(_passed 1)
  else()
    set(_passed 0)
  endif()
  if(NOT _passed EQUAL _passes OR NOT _ran EQUAL _runs)
    string(APPEND _wrong "  ${_what}: exit ${_result} after ${_ran} runs, expected ${_runs} runs and "
                         "${_passes} for passing\n")
  endif()
endforeach()

# The listing of the tests, which ctest reads from the standard output: after the fault,
# the second run's listing alone.
set(_count "${KX_WORK}/runs-listing")
execute_process(COMMAND "${KX_RUNNER}" "${KX_FAKE}" tracer-first "${_count}" --gtest_list_tests
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
file(READ "${_count}" _ran)
string(STRIP "${_ran}" _ran)
if(NOT _result EQUAL 0 OR NOT _ran EQUAL 2 OR NOT _out STREQUAL "Suite.\n  Case\n")
  string(APPEND _wrong "  a listing, then the tracer's fault, once: exit ${_result} after ${_ran} runs, "
                       "standard output [${_out}]\n")
endif()

if(_wrong)
  message(FATAL_ERROR "the test runner ended these runs wrongly:\n${_wrong}")
endif()
message(STATUS "every run ended as it should")
