# The fixture game: three small PE32 files (fixture.exe, sub/alpha.dll, sub/beta.dll) built from
# C sources with the MinGW cross compiler when the tests are built. Nothing binary is committed.
# They are stored under names in other letter case (below), so that every load by the lower-case
# names goes through the case-insensitive lookup.
#
# recomp_fixture_game(<target>): makes <target> depend on the fixture and gives it
#   RECOMP_FIXTURE_DIR  the folder of the game files and of their objdump listings
#   RECOMP_FIXTURE_EXE, RECOMP_FIXTURE_ALPHA, RECOMP_FIXTURE_BETA  the stored relative paths
#   "fixture_digests.h" SHA-256 digests of the three files, computed by CMake.

set(RECOMP_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/runtime/src/loader/tests/fixture)
set(RECOMP_FIXTURE_DIR ${CMAKE_BINARY_DIR}/fixture-game)
set(RECOMP_FIXTURE_EXE Fixture.EXE)
set(RECOMP_FIXTURE_ALPHA Sub/Alpha.DLL)
set(RECOMP_FIXTURE_BETA Sub/BETA.dll)

function(_recomp_define_fixture_game)
  find_program(RECOMP_MINGW_GCC i686-w64-mingw32-gcc)
  find_program(RECOMP_MINGW_DLLTOOL i686-w64-mingw32-dlltool)
  find_program(RECOMP_MINGW_OBJDUMP i686-w64-mingw32-objdump)
  if(NOT RECOMP_MINGW_GCC OR NOT RECOMP_MINGW_DLLTOOL OR NOT RECOMP_MINGW_OBJDUMP)
    message(FATAL_ERROR "the fixture game needs the package gcc-mingw-w64-i686 (scripts/test installs it)")
  endif()

  set(src ${RECOMP_FIXTURE_SOURCE})
  set(out ${RECOMP_FIXTURE_DIR})
  set(obj ${out}/obj)
  set(exe ${out}/${RECOMP_FIXTURE_EXE})
  set(alpha ${out}/${RECOMP_FIXTURE_ALPHA})
  set(beta ${out}/${RECOMP_FIXTURE_BETA})
  get_filename_component(dll_dir ${alpha} DIRECTORY)
  # Lower-case copies left by older builds would be found before the stored names.
  file(REMOVE_RECURSE ${out}/sub ${out}/fixture.exe)
  set(flags -O1 -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables -nostdlib -nostartfiles
            -Wl,--no-insert-timestamp -Wl,--dynamicbase)

  foreach(lib alpha beta dplayx)
    add_custom_command(OUTPUT ${obj}/lib${lib}.a
      COMMAND ${CMAKE_COMMAND} -E make_directory ${obj}
      COMMAND ${RECOMP_MINGW_DLLTOOL} -d ${src}/${lib}.def -D ${lib}.dll -l ${obj}/lib${lib}.a
      DEPENDS ${src}/${lib}.def VERBATIM)
  endforeach()

  add_custom_command(OUTPUT ${beta}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dll_dir}
    COMMAND ${RECOMP_MINGW_GCC} ${flags} -shared -o ${beta} ${src}/beta.c ${src}/beta.def
            -Wl,--entry,_beta_entry@12 -Wl,--image-base,0x10000000
    DEPENDS ${src}/beta.c ${src}/beta.def VERBATIM)
  add_custom_command(OUTPUT ${alpha}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dll_dir}
    COMMAND ${RECOMP_MINGW_GCC} ${flags} -shared -o ${alpha} ${src}/alpha.c ${src}/alpha.def
            -L${obj} -lbeta -lkernel32 -Wl,--entry,_alpha_entry@12 -Wl,--image-base,0x10000000
    DEPENDS ${src}/alpha.c ${src}/alpha.def ${obj}/libbeta.a VERBATIM)
  add_custom_command(OUTPUT ${exe}
    COMMAND ${RECOMP_MINGW_GCC} ${flags} -o ${exe} ${src}/fixture.c
            -L${obj} -lalpha -lbeta -ldplayx -lkernel32 -lgdi32 -lwinmm
            -Wl,--entry,_fixture_entry -Wl,--image-base,0x01000000 -Wl,--subsystem,console
    DEPENDS ${src}/fixture.c ${obj}/libalpha.a ${obj}/libbeta.a ${obj}/libdplayx.a VERBATIM)

  set(files ${exe} ${alpha} ${beta})
  set(listings)
  foreach(file ${files})
    # Named as the module names, in lower case.
    get_filename_component(name ${file} NAME)
    string(TOLOWER ${name} name)
    add_custom_command(OUTPUT ${out}/listings/${name}.txt
      COMMAND ${CMAKE_COMMAND} -DMODE=listing -DOBJDUMP=${RECOMP_MINGW_OBJDUMP} -DINPUT=${file}
              -DOUTPUT=${out}/listings/${name}.txt -P ${CMAKE_SOURCE_DIR}/cmake/fixture_steps.cmake
      DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/fixture_steps.cmake VERBATIM)
    list(APPEND listings ${out}/listings/${name}.txt)
  endforeach()

  add_custom_command(OUTPUT ${out}/include/fixture_digests.h
    COMMAND ${CMAKE_COMMAND} -DMODE=digests -DEXE=${exe} -DALPHA=${alpha} -DBETA=${beta}
            -DOUTPUT=${out}/include/fixture_digests.h
            -P ${CMAKE_SOURCE_DIR}/cmake/fixture_steps.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/fixture_steps.cmake VERBATIM)

  add_custom_target(recomp_fixture_game DEPENDS ${files} ${listings} ${out}/include/fixture_digests.h)
endfunction()

function(recomp_fixture_game target)
  get_property(defined GLOBAL PROPERTY RECOMP_FIXTURE_GAME_DEFINED)
  if(NOT defined)
    set_property(GLOBAL PROPERTY RECOMP_FIXTURE_GAME_DEFINED TRUE)
    _recomp_define_fixture_game()
  endif()
  add_dependencies(${target} recomp_fixture_game)
  target_compile_definitions(${target} PRIVATE RECOMP_FIXTURE_DIR="${RECOMP_FIXTURE_DIR}"
    RECOMP_FIXTURE_EXE="${RECOMP_FIXTURE_EXE}" RECOMP_FIXTURE_ALPHA="${RECOMP_FIXTURE_ALPHA}"
    RECOMP_FIXTURE_BETA="${RECOMP_FIXTURE_BETA}")
  target_include_directories(${target} PRIVATE ${RECOMP_FIXTURE_DIR}/include)
endfunction()
