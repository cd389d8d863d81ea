#!/usr/bin/env bash
# Builds the x86_64 program and runs the sample dialer application it carries under Wine, on the current X
# display if there is one, else on a private Xvfb display. The program writes its log to
# build/x86_64/app/run.log (shown when it ends) and runs until its window is closed.
#   scripts/run.sh [--timeout SECONDS] [program arguments...]
# Without arguments the program starts the sample; a package file or loader page may be given instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build/x86_64
limit=""
if [ "${1:-}" = "--timeout" ]; then
  limit=$2
  shift 2
fi
"$top/scripts/deps.sh"
VYNCC_BUILD_DIR=$dir "$top/scripts/build.sh" x86_64 --target VYNCC
exe=$dir/app/VYNCC.exe
log=$dir/app/run.log
rm -f "$log"
run=("$top/scripts/wine-exec.sh" "$dir" "$exe" "log(run.log)" "$@")
if [ -n "$limit" ]; then
  run=(timeout "$limit" "${run[@]}")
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
if [ "$status" = 124 ]; then
  echo "run: stopped after ${limit} s"
  status=0
fi
exit "$status"
