#!/usr/bin/env bash
# Runs a command with a private X display and a warm, persistent Wine server for a build folder, then
# stops both. Test executables started under it (through scripts/wine-exec.sh) start in about 50 ms.
#   with-wine.sh <build folder> <command> [args...]
# With VYNCC_WINE_LANES=N, N lanes are kept up beside the first display and server, for the tests that
# must run alone: a lane is a display and a Wine server of its own, on a copy of the prefix
# (<build folder>/wineprefix-lane<i>). Such tests run one at a time on each lane while the others run on
# the first (what they share -- window messages sent to all windows, named objects, the screen, the
# pointer and the clipboard, the registry, the temporary folder -- is per display and per Wine server).
# The command finds lane i (1..N) in VYNCC_LANE_<i>_WINEPREFIX and VYNCC_LANE_<i>_DISPLAY, their number
# in VYNCC_WINE_LANES (scripts/run-test-group.py --serial takes a free one), and the first lane also in
# VYNCC_SERIAL_WINEPREFIX and VYNCC_SERIAL_DISPLAY. VYNCC_WINE_SECOND=1 is one lane.
set -u
build=$(cd "$1" && pwd); shift
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=${WINEDEBUG:--all,err+all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"

lanes=${VYNCC_WINE_LANES:-0}
[ "${VYNCC_WINE_SECOND:-0}" = 1 ] && [ "$lanes" -lt 1 ] && lanes=1
lane_prefix() { echo "$build/wineprefix-lane$1"; }
xvfb_pids=()
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  for ((i = 1; i <= lanes; i++)); do WINEPREFIX=$(lane_prefix "$i") wineserver -k >/dev/null 2>&1; done
  for pid in "${xvfb_pids[@]}"; do kill "$pid" >/dev/null 2>&1; done
  rm -f "$build/.wine-display"
}
trap cleanup EXIT

# Starts a private X server; Xvfb picks a free display number itself and writes it to the descriptor.
start_display() {
  local fifo num
  fifo=$(mktemp -u); mkfifo "$fifo"
  # Its own words go to a log, shown when it does not start.
  local log=$build/xvfb-${#xvfb_pids[@]}.log
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
  xvfb_pids+=($!)
  read -r -t 20 num <"$fifo" || num=""
  rm -f "$fifo"
  if [ -z "$num" ]; then
    echo "with-wine: the X server did not start within 20 s: Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp" >&2
    tail -n 20 "$log" | sed 's/^/  | /' >&2
    echo "  what to do: install it with scripts/deps.sh --packages (package xvfb); its words above say why else" >&2
    exit 1
  fi
  display=:$num
}
start_display
export DISPLAY=$display
echo "$DISPLAY" > "$build/.wine-display"

wine=("$(cd "$(dirname "$0")" && pwd)/wine-exec.sh" "$build")
# A new prefix is made and registered completely before anything runs in it: on a slow machine a
# program can give up waiting for wineboot (after two minutes) while it still registers the system's
# COM classes, and programs started meanwhile find no script engine and no volume information.
if [ ! -f "$WINEPREFIX/.vyncc-ready" ]; then
  started=$(date +%s)
  "${wine[@]}" wineboot --init </dev/null >"$build/wineboot.log" 2>&1
  wineserver -w
  jscript='HKCR\CLSID\{f414c260-6ac0-11cf-b6d1-00aa00bbbb58}\InprocServer32'
  ready=0
  for _ in $(seq 1 120); do
    if "${wine[@]}" reg query "$jscript" </dev/null >/dev/null 2>&1; then ready=1; break; fi
    sleep 2
  done
  wineserver -w
  echo "with-wine: new Wine prefix made in $(( $(date +%s) - started )) s" >&2
  if [ "$ready" != 1 ]; then
    echo "with-wine: the Wine prefix has no script engine registered; wineboot said:" >&2
    cat "$build/wineboot.log" >&2
    exit 1
  fi
  grep -i -E 'timed out|error' "$build/wineboot.log" >&2 || true
  touch "$WINEPREFIX/.vyncc-ready"
fi

# The lanes' prefixes: copies of the first, made while no server runs on it.
for ((i = 1; i <= lanes; i++)); do
  copy=$(lane_prefix "$i")
  if [ ! -f "$copy/.vyncc-ready" ]; then
    rm -rf "$copy" "$copy.tmp"
    cp -a "$WINEPREFIX" "$copy.tmp" && mv "$copy.tmp" "$copy"
  fi
done

start_server() {
  wineserver -p >/dev/null 2>&1
  # Wine's helper processes inherit the first program's pipes: let a throw-away program start them.
  "${wine[@]}" cmd /c exit </dev/null >/dev/null 2>&1
  # Xvfb has no window manager: unmanaged windows spare every show/hide a wait for one.
  "${wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
}
# Wine's desktop process (explorer.exe) comes with the first program on a display and goes with the last:
# when many programs start and end at once, a program can keep a window id of a desktop process that has
# gone, and X ends it with a BadWindow error. A program holding the desktop for the whole session (built
# with the tests) keeps one desktop process from start to end.
keep_desktop() {
  local keeper=$build/testing/desktop_keeper.exe ready
  [ -f "$keeper" ] || return 0
  ready=$(mktemp)
  "${wine[@]}" "$keeper" </dev/null >"$ready" 2>/dev/null &
  for _ in $(seq 1 300); do
    grep -q ready "$ready" && break
    sleep 0.1
  done
  grep -q ready "$ready" || echo "with-wine: the desktop keeper did not start" >&2
  rm -f "$ready"
}
start_server
keep_desktop
# A lane: a display, and a server on the lane's prefix with its desktop kept.
start_lane() {
  local copy
  copy=$(lane_prefix "$1")
  start_display
  export "VYNCC_LANE_$1_WINEPREFIX=$copy" "VYNCC_LANE_$1_DISPLAY=$display"
  WINEPREFIX=$copy DISPLAY=$display start_server
  WINEPREFIX=$copy DISPLAY=$display keep_desktop
}
export VYNCC_WINE_LANES=$lanes
for ((i = 1; i <= lanes; i++)); do start_lane "$i"; done
if [ "$lanes" -ge 1 ]; then
  export VYNCC_SERIAL_WINEPREFIX=$VYNCC_LANE_1_WINEPREFIX VYNCC_SERIAL_DISPLAY=$VYNCC_LANE_1_DISPLAY
fi

"$@"
