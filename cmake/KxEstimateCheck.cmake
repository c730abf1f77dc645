# cmake -DKX_ROOT=<source folder> [-DKX_PLANT=<folder>] -P KxEstimateCheck.cmake
# Fails, naming each file and line, where the product's code (Shared/, plugin/, platform/)
# uses a processor estimate instruction: a reciprocal or reciprocal-square-root estimate,
# of any width, through an intrinsic, a compiler builtin or assembly. Each processor gives
# such an estimate its own bits, and the product renders the same bits on every one.
# KX_PLANT writes a file with one such line into the given folder and checks it too, so
# that a test can show the check failing.
if(NOT KX_ROOT OR NOT IS_DIRECTORY "${KX_ROOT}")
  message(FATAL_ERROR "no source folder to check: ${KX_ROOT}")
endif()
set(_folders ${KX_ROOT}/Shared ${KX_ROOT}/plugin ${KX_ROOT}/platform)
if(KX_PLANT)
  file(WRITE ${KX_PLANT}/PlantedEstimate.cpp
       "#include <xmmintrin.h>\nfloat planted(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }\n")
  list(APPEND _folders ${KX_PLANT})
endif()

# _mm_rsqrt_ss, _mm256_rcp_ps, _mm512_rsqrt14_ps, _mm512_maskz_rcp28_sd, ...;
# __builtin_ia32_rsqrtps, __builtin_ia32_rcp14ps512_mask, ...; rsqrtss, vrcpps, vrsqrt14pd, ...
set(_pattern "(_mm(256|512)?_(mask_|maskz_)?(rsqrt|rcp)[0-9]*_|__builtin_ia32_(rsqrt|rcp)|[^A-Za-z_](v?(rsqrt|rcp)(14|28)?(ss|ps|sd|pd|sh|ph)))")
set(_offences "")
set(_count 0)
foreach(_folder IN LISTS _folders)
  file(GLOB_RECURSE _files ${_folder}/*.h ${_folder}/*.hpp ${_folder}/*.c ${_folder}/*.cc ${_folder}/*.cpp
       ${_folder}/*.mm ${_folder}/*.S ${_folder}/*.s)
  foreach(_file IN LISTS _files)
    math(EXPR _count "${_count} + 1")
    file(READ ${_file} _text)
    # (A space before each text: a mnemonic may stand at the start of its line.)
    if(NOT " ${_text}" MATCHES "${_pattern}")
      continue()
    endif()
    file(RELATIVE_PATH _name ${KX_ROOT} ${_file})
    if(_name MATCHES "^\\.\\./")
      set(_name ${_file})
    endif()
    # Line by line as plain text: a CMake list would join the lines a backslash ends (a
    # macro's) or an open bracket spans, and number the rest wrongly.
    set(_number 0)
    while(NOT _text STREQUAL "")
      string(FIND "${_text}" "\n" _end)
      if(_end EQUAL -1)
        set(_line "${_text}")
        set(_text "")
      else()
        string(SUBSTRING "${_text}" 0 ${_end} _line)
        math(EXPR _end "${_end} + 1")
        string(SUBSTRING "${_text}" ${_end} -1 _text)
      endif()
      math(EXPR _number "${_number} + 1")
      if(" ${_line}" MATCHES "${_pattern}")
        string(STRIP "${_line}" _shown)
        string(APPEND _offences "  ${_name}:${_number}: ${_shown}\n")
      endif()
    endwhile()
  endforeach()
endforeach()
if(_offences)
  message(FATAL_ERROR "A processor estimate instruction gives each processor its own bits; use the exactly rounded operation:\n${_offences}")
endif()
message(STATUS "${_count} files use no processor estimate instruction")
