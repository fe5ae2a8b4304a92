# recomp_library(name SOURCES ... DEPS ...): one static library per area.
function(recomp_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC recomp_flags ${ARG_DEPS})
endfunction()

# recomp_test(name SOURCES ... DEPS ... [LABELS ...]): one GoogleTest binary per area.
function(recomp_test name)
  if(NOT RECOMP_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE recomp_flags ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels "")
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "RECOMP_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${labels})
endfunction()

# recomp_benchmark(name SOURCES ... DEPS ...): run once, briefly, by scripts/test through CTest.
function(recomp_benchmark name)
  if(NOT RECOMP_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE recomp_flags ${ARG_DEPS} benchmark::benchmark)
  if(NOT RECOMP_SANITIZE)
    add_test(NAME ${name}.smoke COMMAND ${name} --benchmark_min_time=0.001)
    set_tests_properties(${name}.smoke PROPERTIES LABELS bench)
  endif()
endfunction()

# recomp_fuzz(name SOURCES ... DEPS ...): a libFuzzer target, built only with -DRECOMP_FUZZ=ON under clang.
function(recomp_fuzz name)
  if(NOT RECOMP_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE recomp_flags ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# recomp_display_test(name SOURCES ... DEPS ...): a test binary that loads SDL3 and opens windows.
# Its tests run twice, on the run's Xvfb display (one Xvfb per ctest run, a fixture) and with
# SDL's offscreen driver, both on Mesa's software GL, each under a KILL timeout: SDL turns
# SIGTERM into a quit event, so only KILL ends a hung test.
function(recomp_display_test name)
  if(NOT RECOMP_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/lib/with-display)
  target_link_libraries(${name} PRIVATE recomp_flags ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  recomp_copy_sdl3(${name})
  if(NOT TEST xvfb.start)
    add_test(NAME xvfb.start COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/xvfb start ${CMAKE_BINARY_DIR}/xvfb)
    add_test(NAME xvfb.stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/xvfb stop ${CMAKE_BINARY_DIR}/xvfb)
    set_tests_properties(xvfb.start PROPERTIES FIXTURES_SETUP xvfb)
    set_tests_properties(xvfb.stop PROPERTIES FIXTURES_CLEANUP xvfb)
  endif()
  # The wrapper sets the rest of the environment (display, software GL, leak suppressions).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_SUFFIX .x11
    PROPERTIES ENVIRONMENT "RECOMP_SOURCE_DIR=${CMAKE_SOURCE_DIR}" FIXTURES_REQUIRED xvfb LABELS display)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_SUFFIX .offscreen
    PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" LABELS display)
endfunction()

# recomp_module_library / recomp_module_test / recomp_module_benchmark: the same, for module
# code (modules/framework, engine/, game/, cgame/). Guest integer arithmetic wraps as the guest
# processor's does (-fwrapv), the folder compiles in unity batches to keep the build lean, and
# the sanitizer build checks it with UBSan alone (RECOMP_MODULE_CODE, cmake/Flags.cmake): its
# guest accesses are bounds-checked by the runtime, so AddressSanitizer would find little there.
# Module tests carry the label "module": scripts/test runs them once, in the sanitizer build.
set(RECOMP_MODULE_UNITY_BATCH 8 CACHE STRING "Sources per unity unit of module code")
function(recomp_module_flags name)
  target_compile_options(${name} PRIVATE -fwrapv)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RECOMP_MODULE_UNITY_BATCH}
    RECOMP_MODULE_CODE ON)
endfunction()

function(recomp_module_library name)
  recomp_library(${name} ${ARGN})
  recomp_module_flags(${name})
endfunction()

function(recomp_module_test name)
  if(NOT RECOMP_TESTS)
    return()
  endif()
  recomp_test(${name} ${ARGN} LABELS module)
  recomp_module_flags(${name})
endfunction()

function(recomp_module_benchmark name)
  if(NOT RECOMP_TESTS)
    return()
  endif()
  recomp_benchmark(${name} ${ARGN})
  recomp_module_flags(${name})
endfunction()
