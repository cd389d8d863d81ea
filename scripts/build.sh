#!/usr/bin/env bash
# Configures and builds the Windows program for one target (x86_64, the default, or i686).
#   scripts/build.sh [x86_64|i686] [extra cmake --build args...]
# The build folder is build/<target> unless VYNCC_BUILD_DIR names another one. VYNCC_BUILD_TESTS=OFF
# builds the program and its libraries without the test programs (ON, the default, builds them too);
# VYNCC_DEBUG_INFO=OFF builds them without debug information; VYNCC_BUILD_TYPE is CMake's build type
# (RelWithDebInfo unless set).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-x86_64}; shift || true
case $arch in x86_64|i686) ;; *) echo "build.sh: unknown target $arch" >&2; exit 2 ;; esac
dir=${VYNCC_BUILD_DIR:-$top/build/$arch}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The compiler cache serves builds made in any checkout: paths under the checkout are hashed relative to
# it and the working folder is left out of the keys.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# The test programs' precompiled headers: the cache may use them (and cache their making) only with
# these; the headers' times are left out because the build makes a precompiled header just before
# the sources that use it.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# A hit still hashes every file a source includes, the precompiled header (about 140 MB) among them: the
# cache's inode cache keeps each file's hash for the build, so the header is hashed once, not once per
# test source (a hit of a test source took 3 s instead of 0.2 s without it).
[ -n "${CCACHE_NOINODECACHE:-}" ] || export CCACHE_INODECACHE=${CCACHE_INODECACHE:-true}
# On a miss the cache takes the included files from the compiler's dependency file instead of running
# the preprocessor first: with precompiled headers that run parsed all their headers as text, which
# made a miss cost a quarter more than the compile itself.
[ -n "${CCACHE_NODEPEND:-}" ] || export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
# VYNCC_BUILD_TESTS and VYNCC_DEBUG_INFO (OFF: no debug information, for a build that is only compiled
# and linked) are passed to CMake when set; a build folder made with other values is configured again.
options=(); reconfigure=0
for name in VYNCC_BUILD_TESTS VYNCC_DEBUG_INFO; do
  value=${!name:-}
  [ -n "$value" ] || continue
  options+=(-D"$name"="$value")
  [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "$name:BOOL=$value" "$dir/CMakeCache.txt" && reconfigure=1
done
# So does one made with another build type than VYNCC_BUILD_TYPE asks for.
build_type=${VYNCC_BUILD_TYPE:-RelWithDebInfo}
[ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_BUILD_TYPE:STRING=$build_type" "$dir/CMakeCache.txt" && reconfigure=1
if [ ! -f "$dir/build.ninja" ] || [ "$reconfigure" = 1 ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-$arch.cmake" \
    -DVYNCC_DEPS_DIR="${VYNCC_DEPS_DIR:-$top/build/deps}" "${launcher[@]}" "${options[@]}" >/dev/null
fi
cmake --build "$dir" -j"${VYNCC_JOBS:-$(nproc)}" "$@"
