# Registers a test program's tests with CTest a suite at a time, just before the tests run.
#
# Every run of a sanitizer-built test program pays for loading and relocating a large
# binary and for the leak checker's scan at its end: more than a second on a small machine,
# and more than most single tests take. One CTest entry per suite ("test_core.ChunkFormat.*")
# pays it once per suite; the suite's cases run in one process, in their declared order, and
# a failing case is named in the entry's output. Each entry's cost is its number of cases,
# so that CTest starts the largest suites first and no core idles behind a long one at the end.
#
# Included from the CTest file of the test directory (CTest script mode):
#   kx_add_suite_tests(PROGRAM path RUNNER path OUT file WORKING_DIRECTORY dir TIMEOUT seconds
#                      CASES_PER_ENTRY n [EACH_CASE suite...])
# The EACH_CASE suites, whose every case is a long run of its own, run a case an entry.
# lists PROGRAM's tests through RUNNER and writes the entries to OUT (again only when PROGRAM
# is newer than OUT), for the caller to include.

function(kx_add_suite_tests)
  cmake_parse_arguments(KX "" "PROGRAM;RUNNER;OUT;WORKING_DIRECTORY;TIMEOUT;CASES_PER_ENTRY" "EACH_CASE" ${ARGN})
  get_filename_component(_program_name "${KX_PROGRAM}" NAME)
  if(NOT EXISTS "${KX_PROGRAM}")
    # Not built: one entry that fails and says so, as a missing program would.
    file(WRITE "${KX_OUT}" "add_test(\"${_program_name}.NOT_BUILT\" \"${_program_name}-NOT_BUILT\")\n")
    return()
  endif()
  # The entries are written again when the program, this script or the way the program's
  # suites are split has changed since.
  set(_signature "# ${KX_TIMEOUT} ${KX_CASES_PER_ENTRY} ${KX_EACH_CASE}")
  set(_written "")
  if(EXISTS "${KX_OUT}")
    file(STRINGS "${KX_OUT}" _written LIMIT_COUNT 1)
  endif()
  if(NOT _written STREQUAL _signature OR "${KX_PROGRAM}" IS_NEWER_THAN "${KX_OUT}" OR
     "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" IS_NEWER_THAN "${KX_OUT}")
    execute_process(COMMAND "${KX_RUNNER}" "${KX_PROGRAM}" --gtest_list_tests
                    WORKING_DIRECTORY "${KX_WORKING_DIRECTORY}" TIMEOUT 120
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "${_program_name} --gtest_list_tests failed (${_result}):\n${_listing}\n${_errors}")
    endif()
    # A suite's line starts in the first column and ends its name with a dot (a typed or
    # parameterised suite adds a comment after it); its cases follow, indented.
    string(REPLACE ";" "\\;" _listing "${_listing}")
    string(REPLACE "\n" ";" _lines "${_listing}")
    set(_suites "")
    set(_suite "")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(_suite "${CMAKE_MATCH_1}")
        list(APPEND _suites "${_suite}")
        set(_cases_${_suite} 0)
      elseif(_suite AND _line MATCHES "^  [^ ]")
        math(EXPR _cases_${_suite} "${_cases_${_suite}} + 1")
      endif()
    endforeach()
    set(_content "${_signature}\n")
    foreach(_suite IN LISTS _suites)
      set(_cases ${_cases_${_suite}})
      # A suite of many cases (a table of runs, of seeds) runs in shards of about
      # KX_CASES_PER_ENTRY cases, so that its cases still spread over the cores.
      set(_per_entry ${KX_CASES_PER_ENTRY})
      list(FIND KX_EACH_CASE "${_suite}" _at)
      if(_at GREATER -1)
        set(_per_entry 1)
      endif()
      math(EXPR _shards "(${_cases} + ${_per_entry} - 1) / ${_per_entry}")
      if(_shards LESS 1)
        set(_shards 1)
      endif()
      math(EXPR _last "${_shards} - 1")
      foreach(_shard RANGE ${_last})
        set(_name "${_program_name}.${_suite}.*")
        set(_environment "")
        if(_shards GREATER 1)
          math(EXPR _number "${_shard} + 1")
          string(APPEND _name "[${_number}/${_shards}]")
          set(_environment " ENVIRONMENT \"GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_shard}\"")
        endif()
        math(EXPR _cost "(${_cases} + ${_shards} - 1) / ${_shards}")
        if(_at GREATER -1)
          # A case that is a long run of its own weighs as a full entry, and starts early.
          set(_cost ${KX_CASES_PER_ENTRY})
        endif()
        string(APPEND _content
               "add_test(\"${_name}\" \"${KX_RUNNER}\" \"${KX_PROGRAM}\" \"--gtest_filter=${_suite}.*\")\n"
               "set_tests_properties(\"${_name}\" PROPERTIES WORKING_DIRECTORY \"${KX_WORKING_DIRECTORY}\" "
               "TIMEOUT ${KX_TIMEOUT} COST ${_cost}${_environment})\n")
      endforeach()
    endforeach()
    file(WRITE "${KX_OUT}" "${_content}")
  endif()
endfunction()
