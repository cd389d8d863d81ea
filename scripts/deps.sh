#!/usr/bin/env bash
# Installs what the build needs from Debian's packages and builds the third-party libraries that have no
# mingw packages (libpng, SQLite, jsoncpp, litehtml, QuickJS) for both Windows targets into build/deps
# (VYNCC_DEPS_DIR names another folder): litehtml and QuickJS from the releases kept in third_party/ with
# our patches, the others from Debian 12's source packages. A second run finds everything in place and
# does nothing. Each step's output goes to a log in <deps>/logs; a step that fails shows its command, its
# last lines and what to do.
#
#   scripts/deps.sh            packages and libraries
#   scripts/deps.sh --packages packages only
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deps=${VYNCC_DEPS_DIR:-$top/build/deps}
jobs=${VYNCC_JOBS:-$(nproc)}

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

source "$top/scripts/steps.sh"
step_name=deps
logs=$deps/logs
mkdir -p "$logs"
sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
apt_hint="check that this machine reaches Debian's package archive (the log shows apt's own words), then run scripts/deps.sh again"
apt_install() { # packages...
  step "apt-get update" "$logs/apt-update.log" "$apt_hint" -- $sudo apt-get --error-on=any update -q || exit 1
  step "installing Debian packages: $*" "$logs/apt-install.log" "$apt_hint" -- \
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" || exit 1
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  apt_install "${missing[@]}"
fi
# wine32 makes the wine launcher pick a 32-bit loader that this kernel cannot run.
if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q 'install ok installed'; then
  echo "deps: warning: wine32 is installed; tests call /usr/lib/wine/wine64 directly" >&2
fi
[ "${1:-}" = --packages ] && exit 0

# --- The sources. litehtml and QuickJS, which carry changes of ours, are kept in the repository as
# released (third_party/, where its README names each tarball and its checksum). libpng, SQLite and
# jsoncpp are the upstream tarballs of Debian 12's own source packages, fetched once into the dependency
# folder with a private apt state (the machine's apt configuration is left alone) and checked against
# the checksums below: a release of Debian 12 keeps its upstream versions, and any other tarball is refused.
src=$deps/src
mkdir -p "$src"
fetch_source() { # $1 = source package, $2 = upstream tarball, $3 = its sha256
  local pkg=$1 tarball=$2 sum=$3
  local wrong="the archive's $pkg is not the upstream release this build is made with"
  local fix="run on Debian 12 (bookworm), whose source package $pkg has it, or put $tarball (sha256 $sum) into $src"
  if [ ! -f "$src/$tarball" ]; then
    local apt=$deps/apt
    mkdir -p "$apt/lists/partial" "$apt/etc"
    : > "$apt/etc/sources.list"
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >> "$apt/etc/sources.list"
    fi
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/etc/$(basename "$f")"
    done
    local opts=(-o Dir::Etc::SourceList="$apt/etc/sources.list" -o Dir::Etc::SourceParts="$apt/etc"
      -o Dir::State::Lists="$apt/lists" -o APT::Sandbox::User=root)
    if [ ! -f "$apt/updated" ]; then
      step "reading the list of Debian's source packages" "$logs/apt-source-update.log" "$apt_hint" -- \
        apt-get "${opts[@]}" --error-on=any update -q || exit 1
      touch "$apt/updated"
    fi
    # A Debian patch file that cannot be had makes apt fail although the upstream tarball arrived: the
    # tarball is what counts. Lists read long ago may name a revision the archive no longer has: they are
    # read again once.
    local log=$logs/source-$pkg.log status=0
    local get=(env -C "$src" apt-get "${opts[@]}" source --download-only -q "$pkg")
    "${get[@]}" >"$log" 2>&1 </dev/null || status=$?
    if [ ! -f "$src/$tarball" ]; then
      echo "deps: reading the list of Debian's source packages again for $pkg"
      step "reading the list of Debian's source packages" "$logs/apt-source-update.log" "$apt_hint" -- \
        apt-get "${opts[@]}" --error-on=any update -q || exit 1
      status=0
      "${get[@]}" >"$log" 2>&1 </dev/null || status=$?
    fi
    if [ ! -f "$src/$tarball" ]; then
      step_report "fetching the source of $pkg did not bring $tarball" "$log" "$fix" "$status" -- "${get[@]}"
      exit 1
    fi
  fi
  local got; got=$(sha256sum "$src/$tarball" | cut -d' ' -f1)
  if [ "$got" != "$sum" ]; then
    echo "deps: FAILED: $src/$tarball has sha256 $got, not $sum: $wrong" >&2
    echo "  what to do: remove it and $fix" >&2
    exit 1
  fi
}

# Changes of our own to a library's source: scripts/patches/<folder>/*.patch, plain unified diffs applied
# in the order of their names when the source is laid out.
patches_of() { compgen -G "$top/scripts/patches/$1/*.patch" | LC_ALL=C sort || true; }
apply_patches() { # $1 = library, $2 = folder
  local patch
  for patch in $(patches_of "$1"); do
    step "applying $(basename "$patch") to $1" "$logs/patch-$1.log" \
      "the patch no longer fits the source it is applied to: rework it (third_party/README.md says how to move to another release)" \
      -- patch -p1 -N -d "$2" -i "$patch" || exit 1
  done
}
unpack() { # $1 = tarball, $2 = folder to create
  local out=$src/$2
  [ -d "$out" ] && return 0
  rm -rf "$out.tmp" && mkdir -p "$out.tmp"
  step "unpacking $1" "$logs/unpack-$2.log" "remove $src/$1 and run scripts/deps.sh again" -- \
    tar -xf "$src/$1" -C "$out.tmp" --strip-components=1 || exit 1
  apply_patches "$2" "$out.tmp"
  mv "$out.tmp" "$out"
}
# The libraries kept in the repository: library name and folder under third_party/.
declare -A vendored=([litehtml]=litehtml-0.9 [quickjs]=quickjs-2025.04.26)
lay_out() { # $1 = library: a copy of its folder with our patches applied
  local out=$src/$1
  [ -d "$out" ] && return 0
  rm -rf "$out.tmp"
  cp -a "$top/third_party/${vendored[$1]}" "$out.tmp"
  apply_patches "$1" "$out.tmp"
  mv "$out.tmp" "$out"
}

# The libraries built here once are kept in a cache of the user's (like the compiler's), keyed by this
# script (and so the checksums it names), the toolchain files, the compilers and the sources and patches
# of the patched libraries: a clone in another folder takes them from there. VYNCC_DEPS_CACHE=off builds
# them anyway.
cache=${VYNCC_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vyncc-deps}
patched=(litehtml quickjs)
# What a patched library is built from: its files in third_party/ (names and contents) and its patches.
source_hash() {
  { (cd "$top/third_party/${vendored[$1]}" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
    cat $(patches_of "$1") </dev/null; } | sha256sum | cut -c1-16
}
declare -A hashes=()
for lib in "${patched[@]}"; do hashes[$lib]=$(source_hash "$lib"); done
key=$( { cat "$0" "$top"/cmake/toolchain-mingw-*.cmake "$top"/cmake/mingw-common.cmake
         for lib in "${patched[@]}"; do echo "$lib ${hashes[$lib]}"; done
         x86_64-w64-mingw32-g++-posix --version; i686-w64-mingw32-g++-posix --version; } 2>/dev/null \
       | sha256sum | cut -c1-16)
kept=(x86_64 i686 src/sqlite-amalgamation)
# A patched library as built here carries the source and the patches of the time: one built from another
# source or with other patches (or none, or before the library was here) is built again, from a source
# laid out again.
for lib in "${patched[@]}"; do
  if [ -f "$deps/.libraries-done" ] && [ "$(cat "$deps/.$lib-source" 2>/dev/null)" != "${hashes[$lib]}" ]; then
    echo "deps: the source or the patches of $lib changed: $lib is built again"
    rm -rf "${src:?}/$lib" "$deps/.libraries-done" "$deps/x86_64/.$lib-done" "$deps/i686/.$lib-done"
  fi
done
note_sources() { local lib; for lib in "${patched[@]}"; do echo "${hashes[$lib]}" > "$deps/.$lib-source"; done; }
if [ "$cache" != off ] && [ ! -f "$deps/.libraries-done" ] && [ -f "$cache/$key/.libraries-done" ]; then
  mkdir -p "$deps/src"
  for part in "${kept[@]}" .libraries-done; do rm -rf "${deps:?}/$part"; cp -a "$cache/$key/$part" "$deps/$part"; done
  note_sources
  # The source as those were built from, for a look at it.
  lay_out litehtml
  echo "deps: libraries taken from $cache/$key"
fi

if [ ! -f "$deps/.libraries-done" ]; then
fetch_source libpng1.6 libpng1.6_1.6.39.orig.tar.gz a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
fetch_source sqlite3 sqlite3_3.40.1.orig.tar.xz aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655
fetch_source libjsoncpp libjsoncpp_1.9.5.orig.tar.gz f409856e5920c18d0c2fb85276e24ee607d2a09b5e7d5f0a371368903c275da2
unpack libpng1.6_1.6.39.orig.tar.gz libpng
unpack sqlite3_3.40.1.orig.tar.xz sqlite
unpack libjsoncpp_1.9.5.orig.tar.gz jsoncpp
lay_out litehtml
lay_out quickjs

# SQLite's single-file source is generated by its own build on the host. Its generic makefile makes it
# without the configure step, which took five minutes of the dependencies' ten (it checks for what only
# the library and the shell need; the file made is the same).
if [ ! -f "$src/sqlite-amalgamation/sqlite3.c" ]; then
  rm -rf "$src/sqlite-build" && mkdir -p "$src/sqlite-build"
  step "generating SQLite's single-file source" "$logs/sqlite-amalgamation.log" "" -- \
    env -C "$src/sqlite-build" make -j"$jobs" -f "$src/sqlite/main.mk" TOP="$src/sqlite" BCC=cc TCC=cc sqlite3.c \
    || exit 1
  mkdir -p "$src/sqlite-amalgamation"
  cp "$src/sqlite-build/sqlite3.c" "$src/sqlite-build/sqlite3.h" "$src/sqlite-amalgamation/"
fi

build_hint="the log names the first error; once it is mended, scripts/deps.sh goes on where it stopped"
build_library() { # $1 = arch, $2 = name (its marker .$2-done), $3 = source folder, then CMake options
  local arch=$1 name=$2 source=$3; shift 3
  local prefix=$deps/$arch work=$deps/work/$arch/$name log=$logs/$arch-$name.log
  [ -f "$prefix/.$name-done" ] && return 0
  local tc=$top/cmake/toolchain-mingw-$arch.cmake
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)
  # Through the compiler cache: a clone in another folder builds them from it (paths under the
  # dependency folder are hashed relative to it).
  if command -v ccache >/dev/null; then
    common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  rm -rf "$work"
  step "configuring $name for $arch" "$logs/$arch-$name-configure.log" "$build_hint" -- \
    cmake -S "$source" -B "$work" "${common[@]}" "$@" || return 1
  step "building $name for $arch" "$log" "$build_hint" -- cmake --build "$work" -j"$jobs" || return 1
  step "installing $name for $arch" "$logs/$arch-$name-install.log" "$build_hint" -- cmake --install "$work" || return 1
}
build_arch() { # $1 = x86_64 | i686
  local arch=$1 prefix=$deps/$1
  build_library "$arch" png "$src/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON || return 1
  touch "$prefix/.png-done"
  build_library "$arch" jsoncpp "$src/jsoncpp" -DJSONCPP_WITH_TESTS=OFF \
    -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF \
    -DJSONCPP_WITH_CMAKE_PACKAGE=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_EXAMPLE=OFF || return 1
  touch "$prefix/.jsoncpp-done"
  if [ ! -f "$prefix/.litehtml-done" ]; then
    build_library "$arch" litehtml "$src/litehtml" -DLITEHTML_BUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF \
      || return 1
    # The umbrella header and the headers of the HTML parser litehtml carries are not installed.
    cp "$src/litehtml/include/litehtml.h" "$prefix/include/" || return 1
    cp -r "$src/litehtml/src/gumbo/include/." "$prefix/include/" || return 1
    touch "$prefix/.litehtml-done"
  fi
  build_library "$arch" quickjs "$src/quickjs" --no-warn-unused-cli || return 1
  touch "$prefix/.quickjs-done"
}
export CCACHE_BASEDIR=$deps CCACHE_NOHASHDIR=true
[ -n "${CCACHE_NODEPEND:-}" ] || export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
# The two targets side by side: their configure steps use one processor each.
build_arch x86_64 & x86_64_build=$!
build_arch i686 & i686_build=$!
failed=()
wait "$x86_64_build" || failed+=(x86_64)
wait "$i686_build" || failed+=(i686)
if ((${#failed[@]})); then
  echo "deps: FAILED: the ${failed[*]} libraries did not build (the step that failed is shown above; logs in $logs)" >&2
  exit 1
fi
touch "$deps/.libraries-done"
note_sources
if [ "$cache" != off ] && [ ! -f "$cache/$key/.libraries-done" ]; then
  rm -rf "$cache/$key.tmp" && mkdir -p "$cache/$key.tmp/src"
  for part in "${kept[@]}" .libraries-done; do cp -a "$deps/$part" "$cache/$key.tmp/$part"; done
  rm -rf "$cache/$key" && mv "$cache/$key.tmp" "$cache/$key"
fi
fi

# What the tests take from the npm registry (the WebSocket client the network tests run as a real peer),
# at the exact versions of testing/node/package-lock.json, installed with npm ci. A change of the lock
# file installs them again.
node_dir=$deps/node
if [ ! -f "$node_dir/node_modules/ws/package.json" ] \
   || ! cmp -s "$top/testing/node/package-lock.json" "$node_dir/package-lock.json"; then
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "deps: installing nodejs npm"
    apt_install nodejs npm
  fi
  rm -rf "$node_dir" && mkdir -p "$node_dir"
  cp "$top/testing/node/package.json" "$top/testing/node/package-lock.json" "$node_dir/"
  step "installing the npm packages the tests use (testing/node/package-lock.json)" "$logs/npm-ci.log" \
    "check that this machine reaches the npm registry (the log shows npm's own words), then run scripts/deps.sh again" \
    -- npm ci --prefix "$node_dir" --no-audit --no-fund || exit 1
fi
echo "deps: ready in $deps"
