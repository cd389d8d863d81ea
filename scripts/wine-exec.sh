#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in the Wine prefix of a build folder.
#   wine-exec.sh <build folder> <program.exe> [args...]
# ctest calls it for every test; scripts/with-wine.sh keeps a server and a display up around such runs.
build=$1; shift
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
if [ -z "${DISPLAY:-}" ] && [ -f "$build/.wine-display" ]; then
  export DISPLAY=$(cat "$build/.wine-display")
fi
exec /usr/lib/wine/wine64 "$@"
