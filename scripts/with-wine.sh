#!/usr/bin/env bash
# Runs a command with a private X display and a warm, persistent Wine server for a build folder, then
# stops both. Test executables started under it (through scripts/wine-exec.sh) start in about 50 ms.
#   with-wine.sh <build folder> <command> [args...]
set -u
build=$(cd "$1" && pwd); shift
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
  rm -f "$build/.wine-display"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the descriptor.
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 num <"$fifo" || num=""
rm -f "$fifo"
if [ -z "$num" ]; then echo "with-wine: Xvfb did not start" >&2; exit 1; fi
export DISPLAY=:$num
echo "$DISPLAY" > "$build/.wine-display"

wineserver -p >/dev/null 2>&1
# Wine's helper processes inherit the first program's pipes: let a throw-away program start them.
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
# Xvfb has no window manager: unmanaged windows spare every show/hide a wait for one.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1

"$@"
