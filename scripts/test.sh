#!/usr/bin/env bash
# Builds everything and runs every test: the Windows program for x86_64 (its tests run under Wine) and
# i686 (compiled and linked only: this machine cannot run 32-bit code), and the codec natively with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${VYNCC_JOBS:-$(nproc)}
logs=$top/build/test-logs
mkdir -p "$logs"

echo "== dependencies"
scripts/deps.sh

echo "== build x86_64"
VYNCC_BUILD_DIR=$top/build/x86_64 scripts/build.sh x86_64 >"$logs/build-x86_64.log" 2>&1 \
  || { tail -n 60 "$logs/build-x86_64.log"; exit 1; }
echo "== build i686"
VYNCC_BUILD_DIR=$top/build/i686 scripts/build.sh i686 >"$logs/build-i686.log" 2>&1 \
  || { tail -n 60 "$logs/build-i686.log"; exit 1; }

native=0
if [ -f codec/g729/CMakeLists.txt ]; then
  native=1
  echo "== build codec natively (sanitizers)"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  { cmake -S codec/g729 -B build/native-g729 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DG729_SANITIZE=ON "${launcher[@]}" \
      && cmake --build build/native-g729 -j"$jobs"; } >"$logs/build-native.log" 2>&1 \
    || { tail -n 60 "$logs/build-native.log"; exit 1; }
fi

status=0
echo "== tests under Wine (x86_64)"
# A test that fails is run once more before it counts as failed: a few tests start real peers and
# windows under Wine, whose timing a loaded machine can upset.
rm -f "$logs/rerun-x86_64.log"
if ! scripts/with-wine.sh build/x86_64 ctest --test-dir build/x86_64 --output-on-failure -j"$jobs" --repeat until-pass:2 \
  2>&1 | tee "$logs/ctest-x86_64.log"; then
  # What still fails gets one more run after the whole suite, away from the load it met.
  echo "== tests that failed, run once more after the others"
  scripts/with-wine.sh build/x86_64 ctest --test-dir build/x86_64 --output-on-failure --rerun-failed \
    2>&1 | tee "$logs/rerun-x86_64.log" || status=1
fi
echo "== resource growth (each test program runs its tests twice; growth from the second run on)"
report=$top/build/x86_64/resource-growth.txt
rm -f "$report"
growth_run() {
  local exe
  for exe in $(find build/x86_64 -name '*_tests.exe' | sort); do
    VYNCC_RESOURCE_REPORT="Z:$report" timeout 900 scripts/wine-exec.sh build/x86_64 "$exe" --gtest_repeat=2 \
      --gtest_brief=1 >"$logs/growth-$(basename "$exe" .exe).log" 2>&1 || true
  done
}
export -f growth_run; export top logs report
scripts/with-wine.sh build/x86_64 bash -c growth_run
if [ -s "$report" ]; then cat "$report"; else echo "no growth reported"; fi
# The growth run's own failures: a test that passed under ctest can still fail there, and a failed
# test's growth line counts GoogleTest's records of the failure.
growth_failed=$(grep -h -E '^\[  FAILED  \] [^ ]+\.[^ ]+ \([0-9]+ ms\)' "$logs"/growth-*.log 2>/dev/null | sort -u || true)
if [ -n "$growth_failed" ]; then
  echo "tests that failed in the growth run (their output is in $logs/growth-*.log):"
  echo "$growth_failed"
fi
timing=$(find build/x86_64 -name g729_frame_timing.exe -print -quit)
if [ -n "$timing" ]; then
  echo "== codec frame timing (x86_64 build under Wine; figures only)"
  scripts/with-wine.sh build/x86_64 scripts/wine-exec.sh build/x86_64 "$timing" \
    "Z:$top/codec/g729/testdata/speech_hello_8k_s16le.raw" || status=1
fi
if [ "$native" = 1 ]; then
  echo "== codec tests (native, sanitizers)"
  ctest --test-dir build/native-g729 --output-on-failure -j"$jobs" 2>&1 | tee "$logs/ctest-native.log" || status=1
fi

# One closing line over both runs.
passed=0; failed=0
for f in "$logs"/ctest-*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -n1 || true)
  [ -n "$line" ] || { status=1; continue; }
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  rerun=$logs/rerun-${f##*/ctest-}
  if [ -f "$rerun" ]; then
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$rerun" | tail -n1 || true)
    [ -n "$line" ] || { status=1; continue; }
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  fi
  passed=$((passed + total - bad)); failed=$((failed + bad))
done
[ "$failed" = 0 ] || status=1
echo "total: $passed passed, $failed failed"
exit $status
