# Third-party libraries as imported targets: zlib from Debian's mingw package, libpng, jsoncpp, litehtml and
# QuickJS as scripts/deps.sh built them, SQLite compiled here from the single-file source deps.sh generated.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VYNCC_ARCH x86_64)
else()
  set(VYNCC_ARCH i686)
endif()
set(_deps_prefix ${VYNCC_DEPS_DIR}/${VYNCC_ARCH})
set(_sqlite_dir ${VYNCC_DEPS_DIR}/src/sqlite-amalgamation)
foreach(f ${_deps_prefix}/lib/libpng16.a ${_deps_prefix}/lib/libjsoncpp.a ${_deps_prefix}/lib/liblitehtml.a
    ${_deps_prefix}/lib/libgumbo.a ${_deps_prefix}/lib/libquickjs.a ${_sqlite_dir}/sqlite3.c)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/deps.sh first")
  endif()
endforeach()

find_library(VYNCC_ZLIB libz.a REQUIRED)
add_library(vyncc::zlib STATIC IMPORTED GLOBAL)
set_target_properties(vyncc::zlib PROPERTIES IMPORTED_LOCATION ${VYNCC_ZLIB})

add_library(vyncc::png STATIC IMPORTED GLOBAL)
set_target_properties(vyncc::png PROPERTIES
  IMPORTED_LOCATION ${_deps_prefix}/lib/libpng16.a
  INTERFACE_INCLUDE_DIRECTORIES ${_deps_prefix}/include
  INTERFACE_LINK_LIBRARIES vyncc::zlib)

add_library(vyncc::jsoncpp STATIC IMPORTED GLOBAL)
set_target_properties(vyncc::jsoncpp PROPERTIES
  IMPORTED_LOCATION ${_deps_prefix}/lib/libjsoncpp.a
  INTERFACE_INCLUDE_DIRECTORIES ${_deps_prefix}/include)

# litehtml (HTML and CSS layout of the page engine of our own) with the HTML parser it carries.
add_library(vyncc::gumbo STATIC IMPORTED GLOBAL)
set_target_properties(vyncc::gumbo PROPERTIES IMPORTED_LOCATION ${_deps_prefix}/lib/libgumbo.a)
add_library(vyncc::litehtml STATIC IMPORTED GLOBAL)
set_target_properties(vyncc::litehtml PROPERTIES
  IMPORTED_LOCATION ${_deps_prefix}/lib/liblitehtml.a
  INTERFACE_INCLUDE_DIRECTORIES ${_deps_prefix}/include
  INTERFACE_LINK_LIBRARIES vyncc::gumbo)

# QuickJS (the engine page scripts run on), its header as <quickjs/quickjs.h>.
add_library(vyncc::quickjs STATIC IMPORTED GLOBAL)
set_target_properties(vyncc::quickjs PROPERTIES
  IMPORTED_LOCATION ${_deps_prefix}/lib/libquickjs.a
  INTERFACE_INCLUDE_DIRECTORIES ${_deps_prefix}/include)

add_library(vyncc_sqlite3 STATIC ${_sqlite_dir}/sqlite3.c)
target_include_directories(vyncc_sqlite3 SYSTEM PUBLIC ${_sqlite_dir})
target_compile_definitions(vyncc_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
# Line tables only: nobody steps through SQLite here, and its full debug information was a good part of
# the compile of its 250,000 lines (the code made is the same).
if(VYNCC_DEBUG_INFO)
  target_compile_options(vyncc_sqlite3 PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()
target_compile_options(vyncc_sqlite3 PRIVATE -w)
add_library(vyncc::sqlite3 ALIAS vyncc_sqlite3)
