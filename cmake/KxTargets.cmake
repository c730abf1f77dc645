# Shared helpers for the project's targets. Every source folder becomes one
# library whose sources are the .cpp files found in it (subfolders included),
# and whose include path holds the folder and each of its sub-folders, so adding
# or moving a class never needs a CMake edit.

set(KX_WARNINGS -Wall -Wextra)
if(KX_WERROR)
  list(APPEND KX_WARNINGS -Werror)
endif()
set(KX_FLOAT_FLAGS -ffp-contract=off -fno-fast-math)

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The fuzz build (clang): every target is instrumented for coverage and checked by the
# sanitizers, and every program links their runtime (the fuzz targets add libFuzzer).
if(KX_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(kx_apply_flags target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${KX_WARNINGS} ${KX_FLOAT_FLAGS})
endfunction()

# kx_folders(<var> <folder>): the folder and its sub-folders one level down.
function(kx_folders var folder)
  file(GLOB _entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${folder}/*)
  set(_folders ${folder})
  foreach(_entry IN LISTS _entries)
    if(IS_DIRECTORY ${_entry})
      list(APPEND _folders ${_entry})
    endif()
  endforeach()
  set(${var} ${_folders} PARENT_SCOPE)
endfunction()

# kx_library(<name> <folder> [DEPS <targets>...])
function(kx_library name folder)
  cmake_parse_arguments(KX "" "" "DEPS" ${ARGN})
  set(_dir ${PROJECT_SOURCE_DIR}/${folder})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.c)
  kx_folders(_inc ${_dir})
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${_inc})
    if(KX_DEPS)
      target_link_libraries(${name} PUBLIC ${KX_DEPS})
    endif()
    kx_apply_flags(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_inc})
    if(KX_DEPS)
      target_link_libraries(${name} INTERFACE ${KX_DEPS})
    endif()
  endif()
endfunction()

# kx_aax_bundle(<target> <name> <folder> SOURCES <files>... DEPS <targets>...)
# A plug-in bundle <folder>/<name>.aaxplugin whose shared library
# Contents/x86_64-linux/<name>.so exports the seven ACF entry functions of
# pf_aax and nothing else.
function(kx_aax_bundle target name folder)
  cmake_parse_arguments(KX "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} MODULE ${KX_SOURCES})
  target_link_libraries(${target} PRIVATE ${KX_DEPS} pf_aax)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${folder}/${name}.aaxplugin/Contents/x86_64-linux)
  foreach(_entry ACFRegisterPlugin ACFRegisterComponent ACFGetClassFactory ACFCanUnloadNow
                 ACFStartup ACFShutdown ACFGetSDKVersion)
    target_link_options(${target} PRIVATE "LINKER:--undefined=${_entry}")
  endforeach()
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${PROJECT_SOURCE_DIR}/platform/aax/AAXExports.map")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/platform/aax/AAXExports.map)
  # The editor's pictures go into the bundle's resource folder.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${name}.aaxplugin/Contents/Resources)
  kx_apply_flags(${target})
endfunction()

# kx_fuzz_target(<name> <source> [DEPS <targets>...])
# One fuzz target: <source> defines LLVMFuzzerTestOneInput (and may define
# LLVMFuzzerInitialize). Its seeds are the files of fuzz/seeds/<name>/.
# - With KX_FUZZ: the libFuzzer program fuzz_<name>.
# - With the tests: the program seeds_<name>, the same body under a plain driver
#   that feeds it every seed file, run as the test FuzzSeeds.<name>.
function(kx_fuzz_target name source)
  cmake_parse_arguments(KX "" "" "DEPS" ${ARGN})
  set(_seeds ${PROJECT_SOURCE_DIR}/fuzz/seeds/${name})
  if(KX_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_link_libraries(fuzz_${name} PRIVATE ${KX_DEPS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    # Started without a corpus folder, a target works in its own folder of the build tree,
    # seeded from its seed folder, which it only reads.
    target_compile_definitions(fuzz_${name} PRIVATE KX_FUZZ_CORPUS="${PROJECT_BINARY_DIR}/fuzz/corpus_${name}"
                               KX_FUZZ_SEEDS="${_seeds}")
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
    kx_apply_flags(fuzz_${name})
  endif()
  if(KX_BUILD_TESTS)
    add_executable(seeds_${name} ${source} ${PROJECT_SOURCE_DIR}/fuzz/KxSeedReplay.cpp)
    target_link_libraries(seeds_${name} PRIVATE ${KX_DEPS})
    target_compile_definitions(seeds_${name} PRIVATE KX_FUZZ_CORPUS="${PROJECT_BINARY_DIR}/fuzz/corpus_${name}"
                               KX_FUZZ_SEEDS="${_seeds}")
    target_include_directories(seeds_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
    kx_apply_flags(seeds_${name})
    add_test(NAME FuzzSeeds.${name} COMMAND seeds_${name} ${_seeds})
    set_tests_properties(FuzzSeeds.${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()
