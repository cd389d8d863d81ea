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
# A sound server, where a test starts one, is found on a socket of the display's own (Wine's sound driver
# reads PULSE_SERVER from the environment that the first program of a test had): tests on other displays,
# and programs on this one when no test runs a server, keep to the devices they had.
export PULSE_SERVER=${VYNCC_PULSE_SERVER:-unix:/tmp/vyncc-sound-display${DISPLAY#:}/native}
# Debian's Wine has no preloader to keep its fixed addresses free before it starts: with the address space
# laid out at random, about one start in two thousand finds its shared user page taken by the loader's
# own heap ("failed to map the shared user data") and ends before the program runs. Laid out without
# randomness the page is always free; where a container forbids that, Wine starts as before.
if setarch -R true 2>/dev/null; then
  exec setarch -R /usr/lib/wine/wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
