# vyncc_module(<folder> [LIBS libs...] [TEST_LIBS libs...] [TESTS_EXE name] [SERIAL_TESTS regex]
#              [OWN_PROCESS regex] [UNITY_ALONE files...] [LIB_UNITY_ALONE files...])
#
# One static library `vyncc_<folder>` from the folder's *.cpp (by glob, so new files need no CMake edit),
# leaving out *_test.cpp and main.cpp, and one GoogleTest executable `<folder>_tests` from its *_test.cpp,
# registered with ctest in groups of a suite's tests (cmake/vyncc_test_groups.cmake). LIBS are linked
# publicly into the library, TEST_LIBS into the tests.
# Tests whose names match SERIAL_TESTS run alone: they use what is global to the machine (broadcast
# window messages, named objects) and would see the messages of tests running beside them. Tests whose
# names match OWN_PROCESS run in a process of their own (say why beside the regex). The test sources are
# compiled in batches (vyncc_test_unity_sources); those named in UNITY_ALONE (file names) are compiled
# alone (say why beside them).
# The library's sources are compiled in batches as well (vyncc_unity_sources), except those named in
# LIB_UNITY_ALONE: a source whose file-local names (anonymous namespace, static) another source of the
# library or a project header uses too, and one with a using-directive, using-declaration or macro at
# file scope, would change what the sources after it in a batch mean, so it is compiled alone
# (scripts/unity-clashes.py lists the sources of a folder that are).
# VYNCC_UNITY=OFF compiles every source of the libraries alone.
include(${CMAKE_CURRENT_LIST_DIR}/vyncc_test_groups.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/vyncc_unity.cmake)
option(VYNCC_UNITY "The program's library sources compiled in batches" ON)
set(VYNCC_UNITY_BATCH 8 CACHE STRING "Library sources in one batch")

# Most sources of the libraries include <windows.h>, the COM headers and the same
# standard headers, and parsing them was most of a source's compile time (a source of sip/ took 6.5 s,
# 1.6 s with them precompiled). They are precompiled once for all the folders' libraries, which share
# their compile settings (those of vyncc_options); the code made is the same as without. The headers are
# named in angle brackets only, so the generated header carries no folder and the compiler cache serves
# it (and the sources compiled with it) to a build made in another checkout. <strsafe.h>'s renaming of
# strcpy and its kin is left out, as in the tests (the C++ wrappers of the C headers come first now).
# VYNCC_PCH=OFF turns it off.
option(VYNCC_PCH "Precompiled system headers for the program's libraries" ON)
if(VYNCC_PCH AND NOT TARGET vyncc_lib_pch)
  add_library(vyncc_lib_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(vyncc_lib_pch PRIVATE vyncc_options)
  target_compile_definitions(vyncc_lib_pch PRIVATE STRSAFE_NO_DEPRECATE)
  # Those most of the sources include (the HTML control's header, in a tenth of them, made the
  # precompiled header slower to load than it saved).
  target_precompile_headers(vyncc_lib_pch PRIVATE <winsock2.h> <windows.h> <oaidl.h> <urlmon.h>
    <algorithm> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <cwchar> <functional> <map> <memory>
    <string> <string_view> <vector>)
endif()

function(vyncc_module folder)
  cmake_parse_arguments(M "" "TESTS_EXE;SERIAL_TESTS;OWN_PROCESS" "LIBS;TEST_LIBS;UNITY_ALONE;LIB_UNITY_ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "(_test\\.cpp|/main\\.cpp)$")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)

  set(lib vyncc_${folder})
  if(VYNCC_UNITY)
    # A class of one source with a member whose type is in an anonymous namespace warns of it when the
    # source is not the compiled file itself: a batch says so once.
    vyncc_unity_sources(sources ${lib} SOURCES ${sources} ALONE ${M_LIB_UNITY_ALONE} BATCH ${VYNCC_UNITY_BATCH}
      PREAMBLE "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"")
  endif()
  add_library(${lib} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC vyncc_options ${M_LIBS})
  if(VYNCC_PCH)
    target_compile_definitions(${lib} PRIVATE STRSAFE_NO_DEPRECATE)
    target_precompile_headers(${lib} REUSE_FROM vyncc_lib_pch)
  endif()

  if(VYNCC_BUILD_TESTS AND tests)
    set(exe ${folder}_tests)
    if(M_TESTS_EXE)
      set(exe ${M_TESTS_EXE})
    endif()
    vyncc_test_unity_sources(compiled ${exe} SOURCES ${tests} ALONE ${M_UNITY_ALONE})
    add_executable(${exe} ${compiled})
    target_link_libraries(${exe} PRIVATE ${lib} ${M_TEST_LIBS} vyncc_test_support)
    vyncc_test_compile_options(${exe})
    vyncc_test_precompile(${exe} REUSE_FROM vyncc_test_pch)
    set(groups SOURCES ${tests})
    if(M_SERIAL_TESTS)
      list(APPEND groups SERIAL_TESTS "${M_SERIAL_TESTS}")
    endif()
    if(M_OWN_PROCESS)
      list(APPEND groups OWN_PROCESS "${M_OWN_PROCESS}")
    endif()
    vyncc_add_test_groups(${exe} ${groups})
  endif()
endfunction()
