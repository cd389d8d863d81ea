#!/usr/bin/env bash
# Builds the x86_64 program and runs the sample dialer application under Wine, on the current X
# display if there is one, else on a private Xvfb display. The program writes its log to
# build/x86_64/app/run.log (shown when it ends) and runs until its window is closed.
#   scripts/run.sh [--timeout SECONDS | --close-after SECONDS] [program arguments...]
# --close-after closes the window as a user would (Alt+F4 through xdotool) that many seconds after the
# start and shows the program's exit code.
# Without arguments the sample dialer (build/x86_64/app/sample.pkg) is named on the program's command line; a
# package file or loader page may be given instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build/x86_64
limit=""
close_after=""
if [ "${1:-}" = "--timeout" ]; then
  limit=$2
  shift 2
elif [ "${1:-}" = "--close-after" ]; then
  close_after=$2
  shift 2
fi
"$top/scripts/deps.sh"
VYNCC_BUILD_DIR=$dir "$top/scripts/build.sh" x86_64 --target VYNCC
exe=$dir/app/VYNCC.exe
log=$dir/app/run.log
rm -f "$log"
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  # Wine's drive Z: is the root of the file system.
  sample=$dir/app/sample.pkg
  args=("Z:${sample//\//\\}")
fi
# On a machine without a sound card, ALSA prints some forty lines about the missing card while Wine's
# sound driver looks for devices: ALSA's settings are then those of alsa-no-card.conf (the system's own,
# with a default device that ALSA refuses quietly). A machine with a card, or a caller that names its own
# settings, keeps ALSA's.
if [ -z "${ALSA_CONFIG_PATH:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  export ALSA_CONFIG_PATH=$top/scripts/alsa-no-card.conf
fi
run=("$top/scripts/wine-exec.sh" "$dir" "$exe" "log(run.log)" "${args[@]}")
if [ -n "$limit" ]; then
  run=(timeout "$limit" "${run[@]}")
elif [ -n "$close_after" ]; then
  # The program in the background; its window gets Alt+F4 after the pause, then up to 10 s to end.
  run=(bash -c '"$@" & pid=$!; sleep "'"$close_after"'"
    xdotool search --name "^VYNCC " keydown --window %1 alt+F4 >/dev/null 2>&1; xdotool keyup alt F4 >/dev/null 2>&1
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then echo "run: the window did not close"; kill "$pid"; fi
    wait "$pid"' run "${run[@]}")
fi
status=0
if [ -n "${DISPLAY:-}" ]; then
  "${run[@]}" || status=$?
else
  "$top/scripts/with-wine.sh" "$dir" "${run[@]}" || status=$?
fi
if [ -f "$log" ]; then
  echo "--- $log"
  grep -aE "STARTED|VYNCC Version|VYNCCLoadApplication|\[SAMPLE\]|initialized in|ScriptError|VYNCCError|main message loop has ended" "$log" || true
fi
if [ -n "$close_after" ]; then
  echo "run: exit code $status"
fi
if [ "$status" = 124 ]; then
  echo "run: stopped after ${limit} s"
  status=0
fi
exit "$status"
