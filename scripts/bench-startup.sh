#!/usr/bin/env bash
# Builds the program and prints its start-up time under Wine: from process creation to the first page
# script (the sample page's start-up line), the median of 10 starts.
#   scripts/bench-startup.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${VYNCC_BUILD_DIR:-$top/build/x86_64}
VYNCC_BUILD_DIR=$dir "$top/scripts/build.sh" x86_64 --target VYNCC app_tests
"$top/scripts/with-wine.sh" "$dir" "$top/scripts/wine-exec.sh" "$dir" "$dir/app/app_tests.exe" \
  --gtest_also_run_disabled_tests --gtest_filter='StartupBenchmark.*'
