#!/usr/bin/env bash
# For daily work: builds one folder's test executable for x86_64 and runs it under Wine.
#   VYNCC_BUILD_DIR=build/dev-me scripts/dev-test.sh <folder> [gtest filter]
# <folder> is runtime, package, app, ui, codec (the codec's tests built for Windows), or tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:?folder}; filter=${2:-*}
export VYNCC_BUILD_DIR=${VYNCC_BUILD_DIR:-$top/build/dev}
case $folder in
  codec) exe=g729_tests ;;
  tests) exe=dependencies_tests ;;
  *) exe=${folder}_tests ;;
esac
"$top/scripts/deps.sh" >/dev/null
"$top/scripts/build.sh" x86_64 --target "$exe"
exe_path=$(find "$VYNCC_BUILD_DIR" -name "$exe.exe" -print -quit)
"$top/scripts/with-wine.sh" "$VYNCC_BUILD_DIR" "$top/scripts/wine-exec.sh" "$VYNCC_BUILD_DIR" "$exe_path" \
  --gtest_filter="$filter"
