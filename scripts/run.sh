#!/usr/bin/env bash
# Builds the x86_64 program and runs it under Wine, on the current X display if there is one, else on a
# private Xvfb display.
#   scripts/run.sh [program arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build/x86_64
"$top/scripts/deps.sh"
VYNCC_BUILD_DIR=$dir "$top/scripts/build.sh" x86_64 --target VYNCC
exe=$dir/app/VYNCC.exe
if [ -n "${DISPLAY:-}" ]; then
  exec "$top/scripts/wine-exec.sh" "$dir" "$exe" "$@"
fi
exec "$top/scripts/with-wine.sh" "$dir" "$top/scripts/wine-exec.sh" "$dir" "$exe" "$@"
