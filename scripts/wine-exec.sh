#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in the Wine prefix of a build folder.
#   wine-exec.sh <build folder> <program.exe> [args...]
# ctest calls it for every test; scripts/with-wine.sh keeps a server and a display up around such runs.
build=$1; shift
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
# Wine's error channel stays on: a program that fails to start says why on its standard error (which the
# test runner keeps apart and shows only then). On normal runs it adds a few lines (measured: about 5 KB
# over 80 test groups, no time) where a test asks for a COM class that is not registered.
export WINEDEBUG=${WINEDEBUG:--all,err+all}
if [ -z "${DISPLAY:-}" ] && [ -f "$build/.wine-display" ]; then
  export DISPLAY=$(cat "$build/.wine-display")
fi
exec /usr/lib/wine/wine64 "$@"
