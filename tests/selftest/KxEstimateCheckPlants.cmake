# cmake -DKX_CHECK=<KxEstimateCheck.cmake> -DKX_WORK=<scratch folder> -P KxEstimateCheckPlants.cmake
# Plants every form of a processor estimate the check is meant to catch (each width, the
# masked forms, the 14- and 28-bit ones, the compiler builtins and the assembly mnemonics)
# into a header, a source file and an assembly file of a scratch source folder, beside a
# file of near misses that use no estimate, runs the check over that folder and expects
# it to fail naming exactly the planted lines, each by file and line.
if(NOT KX_CHECK OR NOT KX_WORK)
  message(FATAL_ERROR "usage: cmake -DKX_CHECK=<check> -DKX_WORK=<scratch folder> -P KxEstimateCheckPlants.cmake")
endif()

set(_intrinsics
  "_mm_rsqrt_ss" "_mm_rsqrt_ps" "_mm_rcp_ss" "_mm_rcp_ps"
  "_mm256_rsqrt_ps" "_mm256_rcp_ps"
  "_mm512_rsqrt14_ps" "_mm512_rsqrt14_pd" "_mm512_rcp14_ps" "_mm512_rcp14_pd"
  "_mm512_rsqrt28_ps" "_mm512_rsqrt28_pd" "_mm512_rcp28_ps" "_mm512_rcp28_pd"
  "_mm_rsqrt14_ss" "_mm_rsqrt14_sd" "_mm_rcp14_ss" "_mm_rcp14_sd" "_mm_rsqrt28_ss" "_mm_rcp28_sd"
  "_mm_rsqrt14_ps" "_mm256_rcp14_pd"
  "_mm512_mask_rsqrt14_ps" "_mm512_maskz_rcp14_pd" "_mm256_mask_rcp14_ps" "_mm_maskz_rsqrt14_pd"
  "_mm_mask_rcp14_ss" "_mm_maskz_rsqrt14_sd" "_mm512_mask_rcp28_ps" "_mm512_maskz_rsqrt28_pd"
  "_mm_maskz_rcp28_sd" "_mm_mask_rsqrt28_ss"
  "_mm_rsqrt_sh" "_mm512_rcp_ph" "_mm256_maskz_rsqrt_ph")
set(_builtins
  "__builtin_ia32_rsqrtss" "__builtin_ia32_rsqrtps" "__builtin_ia32_rcpss" "__builtin_ia32_rcpps"
  "__builtin_ia32_rsqrtps256" "__builtin_ia32_rcpps256"
  "__builtin_ia32_rsqrt14ps512_mask" "__builtin_ia32_rcp14pd512_mask" "__builtin_ia32_rsqrt14ss_mask"
  "__builtin_ia32_rsqrt28ps_mask" "__builtin_ia32_rcp28sd_round_mask")
set(_mnemonics
  "rsqrtss" "rsqrtps" "rcpss" "rcpps" "vrsqrtss" "vrsqrtps" "vrcpss" "vrcpps"
  "vrsqrt14ps" "vrsqrt14pd" "vrsqrt14ss" "vrsqrt14sd" "vrcp14ps" "vrcp14pd" "vrcp14ss" "vrcp14sd"
  "vrsqrt28ps" "vrsqrt28sd" "vrcp28pd" "vrcp28ss" "vrsqrtsh" "vrsqrtph" "vrcpsh" "vrcpph")
# Lines that name no estimate: an exact root, a name that only begins like one, a
# builtin and a mnemonic of the exact root.
set(_text_clean
  "float exactRoot(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }\n"
  "static float rcpName = 0.0f, rsqrtTable[4] = {};\n"
  "static float mixed = __builtin_ia32_sqrtps(x) + _mm512_sqrt_ps(y) + _mm256_div_ps(a, b);\n"
  "asm(\"sqrtss %1, %0\" : \"=x\"(y) : \"x\"(x)); // a reciprocal estimate would differ\n"
  "static int rcp = 1, rsqrt = 2, vrcp14 = 3; // counts\n")
string(CONCAT _text_clean ${_text_clean})

set(_expected "")
set(_text_h "// Planted: every line below the macro uses an estimate.\n#define KX_SPREAD(a, b) \\\n    (a) + \\\n    (b)\nstatic const float kUnbalanced = kTable[\n    1];\n")
set(_line_h 6)
set(_text_cpp "#include \"PlantedEstimates.h\"\n")
set(_line_cpp 1)
foreach(_name IN LISTS _intrinsics _builtins)
  set(_code "static auto planted${_line_cpp} = ${_name}(x);")
  math(EXPR _line_h "${_line_h} + 1")
  math(EXPR _line_cpp "${_line_cpp} + 1")
  string(APPEND _text_h "${_code}\n")
  string(APPEND _text_cpp "  ${_code}\n")
  list(APPEND _expected "Shared/PlantedEstimates.h:${_line_h}" "plugin/PlantedEstimates.cpp:${_line_cpp}")
endforeach()
set(_text_s "")
set(_line_s 0)
foreach(_name IN LISTS _mnemonics)
  math(EXPR _line_h "${_line_h} + 1")
  math(EXPR _line_cpp "${_line_cpp} + 1")
  math(EXPR _line_s "${_line_s} + 1")
  string(APPEND _text_h "asm(\"${_name} %1, %0\" : \"=x\"(y) : \"x\"(x));\n")
  string(APPEND _text_cpp "    __asm__ volatile(\"${_name} %%xmm1, %%xmm0\");\n")
  # In assembly the mnemonic may stand at the start of its line.
  if(_line_s EQUAL 1)
    string(APPEND _text_s "${_name} %xmm1, %xmm0\n")
  else()
    string(APPEND _text_s "\t${_name}\t%xmm1, %xmm0\n")
  endif()
  list(APPEND _expected "Shared/PlantedEstimates.h:${_line_h}" "plugin/PlantedEstimates.cpp:${_line_cpp}"
       "platform/PlantedEstimates.S:${_line_s}")
endforeach()

file(REMOVE_RECURSE ${KX_WORK})
file(WRITE ${KX_WORK}/Shared/PlantedEstimates.h "${_text_h}")
file(WRITE ${KX_WORK}/plugin/PlantedEstimates.cpp "${_text_cpp}")
file(WRITE ${KX_WORK}/platform/PlantedEstimates.S "${_text_s}")
file(WRITE ${KX_WORK}/Shared/NearMisses.h "${_text_clean}")
execute_process(COMMAND ${CMAKE_COMMAND} -DKX_ROOT=${KX_WORK} -P ${KX_CHECK}
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
file(REMOVE_RECURSE ${KX_WORK})

# The places the check names, one per line of its report.
string(REGEX MATCHALL "[A-Za-z]+/[A-Za-z]+\\.[A-Za-z]+:[0-9]+:" _named "${_out}${_err}")
list(TRANSFORM _named REPLACE ":$" "")
set(_missed ${_expected})
list(REMOVE_ITEM _missed ${_named})
set(_extra ${_named})
list(REMOVE_ITEM _extra ${_expected})
list(LENGTH _expected _want)
list(LENGTH _named _got)
if(_result EQUAL 0 OR _missed OR _extra OR NOT _got EQUAL _want)
  list(JOIN _missed "\n  " _missed)
  list(JOIN _extra "\n  " _extra)
  message(FATAL_ERROR "the check named ${_got} places of the ${_want} planted (exit ${_result})\n"
                      "not named:\n  ${_missed}\nnamed but not planted:\n  ${_extra}\n${_err}")
endif()
message(STATUS "the check named each of the ${_want} planted places by file and line, and no near miss")
