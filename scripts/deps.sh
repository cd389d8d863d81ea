#!/usr/bin/env bash
# Installs what the build needs from Debian's packages and builds the third-party libraries that have no
# mingw packages (libpng, SQLite, jsoncpp, litehtml, QuickJS) for both Windows targets, from Debian's source
# packages, into build/deps. A second run finds everything in place and does nothing.
#
#   scripts/deps.sh            packages and libraries
#   scripts/deps.sh --packages packages only
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deps=${VYNCC_DEPS_DIR:-$top/build/deps}
jobs=$(nproc)

packages=(cmake ninja-build make tcl ccache
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev
  libz-mingw-w64-dev wine wine64 xvfb xauth googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev sox espeak-ng xz-utils sip-tester xdotool python3 curl)
# Host tools the script-class tests compare with.
packages+=(sqlite3 openssl python3 coreutils)
packages+=(python3-aiosmtpd)
# Our own changes to a library's source are applied with patch.
packages+=(patch)
packages+=(kamailio)
# The program tests move the source address of a test route with ip.
packages+=(iproute2)
# A second real SIP user agent the call tests talk to.
packages+=(baresip)
# Linphone's console client (linphonec): another widely used phone, the call tests' real peer beside
# baresip.
packages+=(linphone-cli)
packages+=(imagemagick)
# The text-output pictures are drawn with DejaVu Sans.
packages+=(fonts-dejavu-core)
# Wine's DirectShow and Windows Media readers parse and decode through GStreamer's plug-ins (the radio's
# graph reads a WAV file with them).
packages+=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
# The reference renderer the page layout is compared with (headless).
packages+=(chromium)
# A sound server as a user's machine has one: the program tests play and record call audio through it
# (Wine's winepulse driver), with parec recording what the speaker plays.
packages+=(pulseaudio pulseaudio-utils)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# wine32 makes the wine launcher pick a 32-bit loader that this kernel cannot run.
if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q 'install ok installed'; then
  echo "deps: warning: wine32 is installed; tests call /usr/lib/wine/wine64 directly" >&2
fi
[ "${1:-}" = --packages ] && exit 0

# --- Source packages, fetched once into the cache with a private apt state (the machine's apt
# configuration is left alone).
src=$deps/src
mkdir -p "$src"
fetch_source() { # $1 = source package, $2 = glob of the upstream tarball, $3 = Debian suite (optional)
  local pkg=$1 glob=$2 suite=${3:-}
  if compgen -G "$src/$glob" >/dev/null; then return 0; fi
  # A package from another suite gets an apt state of its own, so that the other libraries keep the
  # versions of the machine's release.
  local apt=$deps/apt${suite:+-$suite}
  mkdir -p "$apt/lists/partial" "$apt/etc"
  : > "$apt/etc/sources.list"
  if [ -n "$suite" ]; then
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian %s main\n' \
      "$suite" > "$apt/etc/sources.list"
  else
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >> "$apt/etc/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/etc/$(basename "$f")"
    done
  fi
  local opts=(-o Dir::Etc::SourceList="$apt/etc/sources.list" -o Dir::Etc::SourceParts="$apt/etc"
    -o Dir::State::Lists="$apt/lists" -o APT::Sandbox::User=root)
  if [ ! -f "$apt/updated" ]; then
    apt-get "${opts[@]}" update -qq && touch "$apt/updated"
  fi
  # A missing Debian patch file makes apt fail although the upstream tarball arrived: check the file.
  (cd "$src" && apt-get "${opts[@]}" source --download-only -qq "$pkg" >/dev/null 2>&1) || true
  # Lists read long ago may name a version the archive no longer has (a moving suite): read them again.
  if ! compgen -G "$src/$glob" >/dev/null; then
    apt-get "${opts[@]}" update -qq && touch "$apt/updated"
    (cd "$src" && apt-get "${opts[@]}" source --download-only -qq "$pkg" >/dev/null 2>&1) || true
  fi
  compgen -G "$src/$glob" >/dev/null || { echo "deps: could not fetch the source of $pkg" >&2; exit 1; }
}

# Changes of our own to a library's source: scripts/patches/<folder>/*.patch, plain unified diffs applied
# in the order of their names when the source is unpacked.
patches_of() { compgen -G "$top/scripts/patches/$1/*.patch" | LC_ALL=C sort || true; }
unpack() { # $1 = tarball glob, $2 = folder to create
  local out=$src/$2
  [ -d "$out" ] && return 0
  local tarball; tarball=$(compgen -G "$src/$1" | head -n1)
  rm -rf "$out.tmp" && mkdir -p "$out.tmp"
  tar -xf "$tarball" -C "$out.tmp" --strip-components=1
  local patch
  for patch in $(patches_of "$2"); do
    patch -p1 -s -N -d "$out.tmp" < "$patch" || { echo "deps: $patch does not apply to $2" >&2; exit 1; }
  done
  mv "$out.tmp" "$out"
}

# The libraries built here once are kept in a cache of the user's (like the compiler's), keyed by this
# script, the toolchain files and the compilers: a clone in another folder takes them from there.
# VYNCC_DEPS_CACHE=off builds them anyway.
cache=${VYNCC_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vyncc-deps}
patched=(litehtml quickjs)
key=$( { cat "$0" "$top"/cmake/toolchain-mingw-*.cmake "$top"/cmake/mingw-common.cmake \
           $(for lib in "${patched[@]}"; do patches_of "$lib"; done)
         x86_64-w64-mingw32-g++-posix --version; i686-w64-mingw32-g++-posix --version; } 2>/dev/null \
       | sha256sum | cut -c1-16)
kept=(x86_64 i686 src/sqlite-amalgamation)
# A patched library as built here carries the patches of the time: libraries built with other patches (or
# none, or before the library was here) are built again, from a source unpacked again.
patches_hash() { cat $(patches_of "$1") </dev/null | sha256sum | cut -c1-16; }
for lib in "${patched[@]}"; do
  if [ -f "$deps/.libraries-done" ] && [ "$(cat "$deps/.$lib-patches" 2>/dev/null)" != "$(patches_hash "$lib")" ]; then
    echo "deps: the $lib patches changed: $lib is built again"
    rm -rf "${src:?}/$lib" "$deps/.libraries-done" "$deps/x86_64/.$lib-done" "$deps/i686/.$lib-done"
  fi
done
note_patches() { local lib; for lib in "${patched[@]}"; do patches_hash "$lib" > "$deps/.$lib-patches"; done; }
if [ "$cache" != off ] && [ ! -f "$deps/.libraries-done" ] && [ -f "$cache/$key/.libraries-done" ]; then
  mkdir -p "$deps/src"
  for part in "${kept[@]}" .libraries-done; do rm -rf "${deps:?}/$part"; cp -a "$cache/$key/$part" "$deps/$part"; done
  note_patches
  # The source as those were built from, where its tarball is at hand.
  if compgen -G "$src/litehtml_*.orig.tar.*" >/dev/null; then unpack 'litehtml_*.orig.tar.*' litehtml; fi
  echo "deps: libraries taken from $cache/$key"
fi

if [ ! -f "$deps/.libraries-done" ]; then
fetch_source libpng1.6 'libpng1.6_*.orig.tar.*'
fetch_source sqlite3 'sqlite3_*.orig.tar.*'
fetch_source libjsoncpp 'libjsoncpp_*.orig.tar.*'
fetch_source litehtml 'litehtml_*.orig.tar.*' sid
# The engine page scripts run on (2025.04.26 and later; the release's suite has none).
fetch_source quickjs 'quickjs_*.orig.tar.*' sid
unpack 'libpng1.6_*.orig.tar.*' libpng
unpack 'sqlite3_*.orig.tar.*' sqlite
unpack 'libjsoncpp_*.orig.tar.*' jsoncpp
unpack 'litehtml_*.orig.tar.*' litehtml
unpack 'quickjs_*.orig.tar.*' quickjs

# SQLite's single-file source is generated by its own build on the host. Its generic makefile makes it
# without the configure step, which took five minutes of the dependencies' ten (it checks for what only
# the library and the shell need; the file made is the same).
if [ ! -f "$src/sqlite-amalgamation/sqlite3.c" ]; then
  rm -rf "$src/sqlite-build" && mkdir -p "$src/sqlite-build"
  (cd "$src/sqlite-build" \
    && make -j"$jobs" -f "$src/sqlite/main.mk" TOP="$src/sqlite" BCC=cc TCC=cc sqlite3.c >/dev/null)
  mkdir -p "$src/sqlite-amalgamation"
  cp "$src/sqlite-build/sqlite3.c" "$src/sqlite-build/sqlite3.h" "$src/sqlite-amalgamation/"
fi

build_arch() { # $1 = x86_64 | i686
  local arch=$1 prefix=$deps/$1
  local tc=$top/cmake/toolchain-mingw-$1.cmake
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)
  # Through the compiler cache: a clone in another folder builds them from it (paths under the
  # dependency folder are hashed relative to it).
  if command -v ccache >/dev/null; then
    common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  if [ ! -f "$prefix/.png-done" ]; then
    rm -rf "$deps/work/$arch/png"
    cmake -S "$src/libpng" -B "$deps/work/$arch/png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
      -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
    cmake --build "$deps/work/$arch/png" -j"$jobs" >/dev/null
    cmake --install "$deps/work/$arch/png" >/dev/null
    touch "$prefix/.png-done"
  fi
  if [ ! -f "$prefix/.jsoncpp-done" ]; then
    rm -rf "$deps/work/$arch/jsoncpp"
    cmake -S "$src/jsoncpp" -B "$deps/work/$arch/jsoncpp" "${common[@]}" -DJSONCPP_WITH_TESTS=OFF \
      -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF \
      -DJSONCPP_WITH_CMAKE_PACKAGE=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
      -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_EXAMPLE=OFF >/dev/null
    cmake --build "$deps/work/$arch/jsoncpp" -j"$jobs" >/dev/null
    cmake --install "$deps/work/$arch/jsoncpp" >/dev/null
    touch "$prefix/.jsoncpp-done"
  fi
  if [ ! -f "$prefix/.litehtml-done" ]; then
    rm -rf "$deps/work/$arch/litehtml"
    cmake -S "$src/litehtml" -B "$deps/work/$arch/litehtml" "${common[@]}" -DLITEHTML_BUILD_TESTING=OFF \
      -DBUILD_SHARED_LIBS=OFF >/dev/null
    cmake --build "$deps/work/$arch/litehtml" -j"$jobs" >/dev/null
    cmake --install "$deps/work/$arch/litehtml" >/dev/null
    # The umbrella header and the headers of the HTML parser litehtml carries are not installed.
    cp "$src/litehtml/include/litehtml.h" "$prefix/include/"
    cp -r "$src/litehtml/src/gumbo/include/." "$prefix/include/"
    touch "$prefix/.litehtml-done"
  fi
  if [ ! -f "$prefix/.quickjs-done" ]; then
    rm -rf "$deps/work/$arch/quickjs"
    cmake -S "$src/quickjs" -B "$deps/work/$arch/quickjs" "${common[@]}" --no-warn-unused-cli >/dev/null
    cmake --build "$deps/work/$arch/quickjs" -j"$jobs" >/dev/null
    cmake --install "$deps/work/$arch/quickjs" >/dev/null
    touch "$prefix/.quickjs-done"
  fi
}
export CCACHE_BASEDIR=$deps CCACHE_NOHASHDIR=true
[ -n "${CCACHE_NODEPEND:-}" ] || export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
# The two targets side by side: their configure steps use one processor each.
build_arch x86_64 & x86_64_build=$!
build_arch i686 & i686_build=$!
wait "$x86_64_build" || { echo "deps: the x86_64 libraries failed to build" >&2; exit 1; }
wait "$i686_build" || { echo "deps: the i686 libraries failed to build" >&2; exit 1; }
touch "$deps/.libraries-done"
note_patches
if [ "$cache" != off ] && [ ! -f "$cache/$key/.libraries-done" ]; then
  rm -rf "$cache/$key.tmp" && mkdir -p "$cache/$key.tmp/src"
  for part in "${kept[@]}" .libraries-done; do cp -a "$deps/$part" "$cache/$key.tmp/$part"; done
  rm -rf "$cache/$key" && mv "$cache/$key.tmp" "$cache/$key"
fi
fi
# The WebSocket client the network tests run as a real peer (node, from the npm registry).
if [ ! -f "$deps/node/node_modules/ws/package.json" ]; then
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
  fi
  mkdir -p "$deps/node"
  npm install --prefix "$deps/node" --no-audit --no-fund --silent ws@8 >/dev/null
fi
echo "deps: ready in $deps"
