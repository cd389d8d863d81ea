# vyncc_unity_sources(<out var> <name> SOURCES files... [ALONE names...] [ROOT folder] [BATCH n]
#                     [PREAMBLE text])
#
# Sources compiled in batches: one generated source includes up to BATCH (default 8) of them, so the
# headers they share are parsed and their templates compiled once per batch instead of once per source.
# <out var> receives what is to be compiled: the generated batches (unity/<name>_<n>.cpp in the current
# binary folder) and the sources that stay alone: the file names given after ALONE (they define or
# declare names that would meet another source's in a batch) and any source with compile settings of its
# own. A batch names its sources relative to the checkout (ROOT, by default the project's folder, which
# must be an include folder of the target), so a batch carries no folder and the compiler cache serves it
# to a build made in another checkout. PREAMBLE is a line put before the sources of each batch.
include_guard(GLOBAL)

function(vyncc_unity_sources out name)
  cmake_parse_arguments(U "" "ROOT;BATCH;PREAMBLE" "SOURCES;ALONE" ${ARGN})
  if(NOT U_ROOT)
    set(U_ROOT ${PROJECT_SOURCE_DIR})
  endif()
  if(NOT U_BATCH)
    set(U_BATCH 8)
  endif()
  set(preamble "")
  if(U_PREAMBLE)
    set(preamble "${U_PREAMBLE}\n")
  endif()
  # The batches are cut from the whole list, so a source left alone changes its own batch only.
  set(result "")
  set(content "${preamble}")
  set(count 0)
  set(batch 0)
  list(LENGTH U_SOURCES left)
  foreach(source IN LISTS U_SOURCES)
    get_filename_component(file_name ${source} NAME)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    if(file_name IN_LIST U_ALONE OR options OR definitions)
      list(APPEND result ${source})
    else()
      file(RELATIVE_PATH relative ${U_ROOT} ${source})
      string(APPEND content "#include \"${relative}\"\n")
    endif()
    math(EXPR count "${count} + 1")
    math(EXPR left "${left} - 1")
    if(count EQUAL U_BATCH OR left EQUAL 0)
      if(NOT content STREQUAL preamble)
        set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${batch}.cpp)
        # Written only when it changes, so a new configure run compiles nothing again.
        file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
        list(APPEND result ${file})
      endif()
      set(content "${preamble}")
      set(count 0)
      math(EXPR batch "${batch} + 1")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
