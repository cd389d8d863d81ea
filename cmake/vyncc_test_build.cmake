# How the test programs and their support libraries are compiled: lighter than the program itself.
#
#   vyncc_test_compile_options(<target>...)       line tables only for debug information
#   vyncc_test_precompile(<target> <header>...)   a precompiled header for a test program
#   vyncc_test_precompile(<target> REUSE_FROM <other>)   or the one of another target
#
# Tests are run, not stepped through, and most of a test object's size and much of its compile time is
# the full debug information of GoogleTest's templates: with line tables only a crash still shows file
# and line. VYNCC_TESTS_FULL_DEBUG_INFO=ON gives them full debug information back.
# Optimising a test source (mostly the bodies GoogleTest's macros expand to) took about half of its
# compile time and bought nothing: test sources and the test-only libraries are compiled with -Og
# (optimisations that keep compiling fast), while the program's libraries they test keep the build
# type's optimisation. VYNCC_TESTS_OPTIMIZE=ON compiles them with the build type's optimisation.
# Every test source includes GoogleTest and mostly the same system headers, whose parsing is a good part
# of its compile time: they are precompiled, once for all the folders' test programs. The headers are
# named in angle brackets only, so the generated header carries no folder and the compiler cache serves
# it (and every source compiled with it) to a build made in another checkout. The cache needs the
# sloppiness "pch_defines,time_macros" for that, which scripts/build.sh sets. VYNCC_TESTS_PCH=OFF turns
# it off.
option(VYNCC_TESTS_FULL_DEBUG_INFO "Full debug information for the test programs" OFF)
option(VYNCC_TESTS_PCH "Precompiled headers for the test programs" ON)
option(VYNCC_TESTS_OPTIMIZE "Test programs optimised as the build type says (else -Og)" OFF)

function(vyncc_test_compile_options)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target} AND NOT VYNCC_TESTS_OPTIMIZE)
      # After the build type's flags, so this one counts.
      target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
    endif()
    if(TARGET ${target} AND NOT VYNCC_TESTS_FULL_DEBUG_INFO)
      if(NOT DEFINED VYNCC_DEBUG_INFO OR VYNCC_DEBUG_INFO)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
      endif()
      target_compile_options(${target} PRIVATE
        # The line tables name the checkout relatively, so that an object the compiler cache made in
        # another checkout describes this one as well (the cache keys leave the folder out).
        $<$<COMPILE_LANGUAGE:C,CXX>:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.>)
    endif()
  endforeach()
endfunction()

function(vyncc_test_precompile target)
  if(NOT VYNCC_TESTS_PCH)
    return()
  endif()
  # <strsafe.h> (which <dshow.h> includes) renames strcpy, sprintf and their kin to names that fail to
  # compile, and the C++ wrappers of the C headers (<cstring>, <cstdio>) undo that when they come after
  # it. Precompiled, they come first, so a test source that uses those functions after such a header
  # would no longer compile: the renaming is left out of the tests instead.
  target_compile_definitions(${target} PRIVATE STRSAFE_NO_DEPRECATE)
  if("${ARGV1}" STREQUAL "REUSE_FROM")
    target_precompile_headers(${target} REUSE_FROM ${ARGV2})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# vyncc_test_unity_sources(<out var> <test program> SOURCES files... [ALONE names...] [ROOT folder])
#
# The test sources of a test program compiled in batches (vyncc_unity_sources, cmake/vyncc_unity.cmake),
# so GoogleTest's templates and the helpers they share are compiled once per batch instead of once per
# source. ALONE names the test sources that define names another test source of the folder defines as
# well. A test whose fixture is in an anonymous namespace warns of it when the fixture's source is not
# the compiled file itself (GoogleTest's test classes are not in that namespace): a batch says so once.
# VYNCC_TESTS_UNITY=OFF compiles every test source alone.
include(${CMAKE_CURRENT_LIST_DIR}/vyncc_unity.cmake)
option(VYNCC_TESTS_UNITY "Test sources compiled in batches" ON)
set(VYNCC_TESTS_UNITY_BATCH 8 CACHE STRING "Test sources in one batch")

function(vyncc_test_unity_sources out exe)
  cmake_parse_arguments(U "" "ROOT" "SOURCES;ALONE" ${ARGN})
  if(NOT VYNCC_TESTS_UNITY)
    set(${out} ${U_SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(root "")
  if(U_ROOT)
    set(root ROOT ${U_ROOT})
  endif()
  vyncc_unity_sources(compiled ${exe} SOURCES ${U_SOURCES} ALONE ${U_ALONE} ${root}
    BATCH ${VYNCC_TESTS_UNITY_BATCH} PREAMBLE "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"")
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()
