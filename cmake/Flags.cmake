# Guest float arithmetic must match the x87 results bit for bit: no contraction, no fast-math.
foreach(flag_var CMAKE_CXX_FLAGS CMAKE_C_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_RELWITHDEBINFO)
  if("${${flag_var}}" MATCHES "fast-math|-Ofast")
    message(FATAL_ERROR "${flag_var} holds -ffast-math or -Ofast; guest float arithmetic forbids them")
  endif()
endforeach()

add_library(recomp_flags INTERFACE)
target_compile_options(recomp_flags INTERFACE
  -Wall -Wextra -Wpedantic
  -ffp-contract=off
  -fno-omit-frame-pointer
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(RECOMP_WERROR)
  target_compile_options(recomp_flags INTERFACE -Werror)
endif()
if(RECOMP_SANITIZE)
  # Module code (targets with RECOMP_MODULE_CODE) is compiled with UBSan alone; everything links both.
  target_compile_options(recomp_flags INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:RECOMP_MODULE_CODE>>,-fsanitize=undefined,-fsanitize=address$<COMMA>undefined>
    -fno-sanitize-recover=all)
  target_link_options(recomp_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
# Fuzz builds instrument every library the targets link, with the sanitizers on.
if(RECOMP_FUZZ)
  target_compile_options(recomp_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  target_link_options(recomp_flags INTERFACE -fsanitize=address,undefined)
endif()
if(RECOMP_TSAN)
  target_compile_options(recomp_flags INTERFACE -fsanitize=thread)
  target_link_options(recomp_flags INTERFACE -fsanitize=thread)
endif()
# Readable backtraces in the crash report.
target_link_options(recomp_flags INTERFACE -rdynamic)
find_package(Threads REQUIRED)
target_link_libraries(recomp_flags INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g")
set(CMAKE_C_FLAGS_ASAN "-O1 -g")
