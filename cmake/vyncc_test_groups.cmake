# vyncc_add_test_groups(<test program> SOURCES files... [SERIAL_TESTS regex] [OWN_PROCESS regex])
#
# Registers a GoogleTest program with ctest in groups: one ctest entry per test suite (a large suite in
# chunks of at most VYNCC_TEST_GROUP_SIZE tests), each running the program once with a filter of its
# tests' names. Under Wine starting a test process costs more than most tests take, so a process per
# test would spend most of the suite's time starting processes.
#
# scripts/run-test-group.py runs a group: it prints the program's output, writes each test's own result
# (passed / failed, by name) to <build>/test-results/ (or $VYNCC_TEST_RESULTS_DIR), gives each test the
# old limit of its own (300 s) and, when the program ends while a test runs (a crash), counts that test
# as failed and runs the rest of the group in a new process. scripts/test.sh counts tests from those
# files, not ctest entries.
#
# The tests are read from the sources as gtest_add_tests reads them: TEST, TEST_F, TEST_P, TYPED_TEST on
# one line. Disabled tests (DISABLED_ in the suite's or the test's name) are left out, as GoogleTest
# leaves them out of a run.
#   SERIAL_TESTS  tests ("Suite.Test") matching it run in groups of their own that ctest runs alone
#                 (RUN_SERIAL), or each on a lane of its own: they use what is global to a display or a
#                 Wine server (broadcast window messages, named objects, the screen and its pointer).
#   OWN_PROCESS   tests matching it run in a process of their own; say why beside the regex.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The runner starts once per group: the system's interpreter starts fastest (a version manager's shim
# in front of it can take seconds on a loaded machine).
find_program(VYNCC_TEST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VYNCC_TEST_PYTHON)
  set(VYNCC_TEST_PYTHON ${Python3_EXECUTABLE})
endif()
set(VYNCC_TEST_GROUP_SIZE 16 CACHE STRING "Most tests of a suite run in one test process")
set(VYNCC_TEST_LIMIT 300 CACHE STRING "Seconds one test may take before the test process is stopped")
# The seconds the groups that must run alone took in a measured run, as their ctest COST: run side by
# side on lanes, the longest start first and the lanes end together (ctest takes a COST over its own
# figures of the last run, and a new build folder has none). A group not listed costs its number of
# tests; after a change to the groups, take the figures from the last run's
# build/x86_64/Testing/Temporary/CTestCostData.txt (name, runs, seconds).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/test-group-seconds.txt VYNCC_TEST_GROUP_SECONDS REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test-group-seconds.txt)

function(vyncc_add_test_groups exe)
  cmake_parse_arguments(G "" "SERIAL_TESTS;OWN_PROCESS" "SOURCES" ${ARGN})
  set(suites "")
  set(serial_declared "")
  foreach(source IN LISTS G_SOURCES)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} lines REGEX "^[ \t]*(TYPED_TEST|TEST_P|TEST_F|TEST)[ \t]*\\(")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*(TYPED_TEST|TEST_P|TEST_F|TEST)[ \t]*\\([ \t]*([A-Za-z_0-9]+)[ \t]*,[ \t]*([A-Za-z_0-9]+)[ \t]*\\)")
        continue()
      endif()
      set(kind ${CMAKE_MATCH_1})
      set(suite ${CMAKE_MATCH_2})
      set(name ${CMAKE_MATCH_3})
      if(suite MATCHES "^DISABLED_" OR name MATCHES "^DISABLED_")
        continue()
      endif()
      # The filter pattern that selects the test (and its instances).
      if(kind STREQUAL "TEST_P")
        set(pattern "*/${suite}.${name}/*")
      elseif(kind STREQUAL "TYPED_TEST")
        set(pattern "${suite}/*.${name}")
      else()
        set(pattern "${suite}.${name}")
      endif()
      if(DEFINED G_OWN_PROCESS AND "${suite}.${name}" MATCHES "${G_OWN_PROCESS}")
        set(set_name "${suite}.${name}")
        set(serial OFF)
        if(G_SERIAL_TESTS AND "${suite}.${name}" MATCHES "${G_SERIAL_TESTS}")
          set(serial ON)
        endif()
      elseif(G_SERIAL_TESTS AND "${suite}.${name}" MATCHES "${G_SERIAL_TESTS}")
        set(set_name "${suite}")
        set(serial ON)
      else()
        set(set_name "${suite}")
        set(serial OFF)
      endif()
      # Serial and parallel tests of one suite go to different groups.
      set(key "${set_name}")
      if(serial AND NOT set_name STREQUAL "${suite}.${name}")
        set(key "${suite}~serial")
      endif()
      string(MAKE_C_IDENTIFIER "${key}" var)
      if(NOT DEFINED tests_${var})
        list(APPEND suites "${key}")
        set(name_${var} "${set_name}")
        set(serial_${var} ${serial})
      endif()
      list(APPEND tests_${var} "${pattern}")
    endforeach()
  endforeach()

  get_property(emulator TARGET ${exe} PROPERTY CROSSCOMPILING_EMULATOR)
  if(NOT emulator)
    set(emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  foreach(key IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${key}" var)
    set(tests ${tests_${var}})
    list(LENGTH tests count)
    # Chunks of a large suite: as many chunks as needed, of about the same size.
    math(EXPR chunks "(${count} + ${VYNCC_TEST_GROUP_SIZE} - 1) / ${VYNCC_TEST_GROUP_SIZE}")
    math(EXPR per_chunk "(${count} + ${chunks} - 1) / ${chunks}")
    set(chunk 0)
    set(first 0)
    while(first LESS count)
      math(EXPR chunk "${chunk} + 1")
      list(SUBLIST tests ${first} ${per_chunk} group)
      list(LENGTH group group_count)
      math(EXPR first "${first} + ${per_chunk}")
      set(group_name "${name_${var}}")
      # A suite with serial and parallel tests: its serial group is named apart.
      if(key MATCHES "~serial$" AND "${name_${var}}" IN_LIST suites)
        set(group_name "${group_name}-serial")
      endif()
      if(chunks GREATER 1)
        set(group_name "${group_name}#${chunk}")
      endif()
      list(JOIN group ":" filter)
      set(serial_flag "")
      set(labels ${exe})
      if(serial_${var})
        set(serial_flag --serial)
        list(APPEND labels serial)
      endif()
      set(command ${VYNCC_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/run-test-group.py
        --group ${group_name} --filter ${filter} --results ${CMAKE_BINARY_DIR}/test-results
        --limit ${VYNCC_TEST_LIMIT} ${serial_flag} -- ${emulator} $<TARGET_FILE:${exe}>)
      # Each test keeps its own limit in the runner; ctest's is a backstop for the whole group.
      math(EXPR timeout "${VYNCC_TEST_LIMIT} * ${group_count} + 60")
      if(serial_${var})
        set(cost ${group_count})
        foreach(line IN LISTS VYNCC_TEST_GROUP_SECONDS)
          if(line MATCHES "^([^ ]+) +([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL group_name)
            set(cost ${CMAKE_MATCH_2})
          endif()
        endforeach()
        # Alone within a ctest run; under scripts/with-wine.sh with lanes (VYNCC_WINE_LANES, each a
        # display and Wine server of their own; scripts/test.sh keeps them up) each group takes a free
        # lane instead, beside the others and beside each other. That is known only when ctest runs,
        # so these groups are declared in a file ctest reads (as gtest_discover_tests declares tests).
        set(quoted "")
        foreach(word IN LISTS command)
          string(APPEND quoted " [==[${word}]==]")
        endforeach()
        string(APPEND serial_declared
          "add_test([==[${group_name}]==]${quoted})\n"
          "set_tests_properties([==[${group_name}]==] PROPERTIES TIMEOUT ${timeout} COST ${cost}\n"
          "  LABELS [==[${labels}]==])\n"
          "if(NOT \"\$ENV{VYNCC_WINE_LANES}\" GREATER 0)\n"
          "  set_tests_properties([==[${group_name}]==] PROPERTIES RUN_SERIAL TRUE)\n"
          "endif()\n")
      else()
        add_test(NAME ${group_name} COMMAND ${command})
        set_tests_properties(${group_name} PROPERTIES TIMEOUT ${timeout} COST ${group_count}
          LABELS "${labels}")
      endif()
    endwhile()
  endforeach()
  if(serial_declared)
    set(declared ${CMAKE_CURRENT_BINARY_DIR}/${exe}-serial-tests.cmake)
    file(GENERATE OUTPUT ${declared} CONTENT "${serial_declared}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${declared})
  endif()
endfunction()
