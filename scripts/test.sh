#!/usr/bin/env bash
# Builds everything and runs every test: the Windows program for x86_64 (its tests run under Wine, while the
# other two builds, and the native build's tests, are made and run beside them) and
# i686 (the program and its libraries compiled and linked only, without debug information: this machine
# cannot run 32-bit code, so its test programs are not built), and the codec natively with AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
# A test that fails is run once more after the whole suite. One that passes then counts as passed but is
# named at the end as flaky: a flaky test is a defect to mend, and the list is meant to stay empty
# (VYNCC_TEST_RETRY=0 runs without the retry). The end shows the wall time of each phase, then the
# closing line "total: N passed, N failed"; the exit code is 0 only when nothing failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${VYNCC_JOBS:-$(nproc)}
retry=${VYNCC_TEST_RETRY:-1}
logs=$top/build/test-logs
mkdir -p "$logs"
source scripts/steps.sh
step_name=test
# The compiler cache settings of scripts/build.sh, for the native build as well.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
[ -n "${CCACHE_NOINODECACHE:-}" ] || export CCACHE_INODECACHE=${CCACHE_INODECACHE:-true}
[ -n "${CCACHE_NODEPEND:-}" ] || export CCACHE_DEPEND=${CCACHE_DEPEND:-true}

started=$(date +%s)
phase_lines=()
phase_name=""; phase_start=0
phase() {
  phase_end
  phase_name=$1; phase_start=$(date +%s)
  echo "== $1"
}
phase_end() {
  [ -n "$phase_name" ] || return 0
  local s=$(( $(date +%s) - phase_start ))
  phase_lines+=("$(printf '  %-52s %3d:%02d' "$phase_name" $((s / 60)) $((s % 60)))")
  phase_name=""
}
print_phases() {
  phase_end
  local s=$(( $(date +%s) - started ))
  echo "== wall time of each phase (min:s)"
  printf '%s\n' "${phase_lines[@]}"
  printf '  %-52s %3d:%02d\n' "whole command" $((s / 60)) $((s % 60))
}
# A step that failed has said what failed, its command, its last lines and what to do: the phases so far,
# and the end.
stop() {
  # The builds beside the tests run in a process group of their own: all of it ends.
  [ -z "${background:-}" ] || kill -- -"$background" 2>/dev/null || kill "$background" 2>/dev/null || true
  print_phases
  echo "test: stopped: $1" >&2
  exit 1
}
build_hint="a compiler's error follows the line that starts with FAILED: in the log; mend it and run scripts/test.sh again"

phase "dependencies"
scripts/deps.sh || stop "scripts/deps.sh failed (its message above says what failed and what to do)"

phase "build x86_64"
step "building the x86_64 program and its tests" "$logs/build-x86_64.log" "$build_hint" -- \
  env VYNCC_BUILD_DIR="$top/build/x86_64" scripts/build.sh x86_64 || stop "the x86_64 build failed"
# The i686 program and the codec's native build are compiled beside the tests under Wine, at a lower
# priority: those tests spend much of their time waiting (on timers, peers, Wine's server), and the two
# builds fill that time instead of adding theirs after it; at nice 10 they take a processor only when the
# tests leave it idle, so the tests' own timing is not squeezed. Each build's time is shown as a phase of
# its own when it has ended; a failed build fails the command after the tests have run.
native=0
[ -f codec/g729/CMakeLists.txt ] && native=1
background_builds() {
  renice -n 10 "$BASHPID" >/dev/null 2>&1 || true
  local s code
  s=$(date +%s); code=0
  # The program (which links all its libraries) and nothing else: the tools and benchmarks are not
  # needed. It is compiled and linked, never run: without optimisation (the Debug build type without its
  # debug information): a quarter less compile time than -O2.
  step "building the i686 program" "$logs/build-i686.log" "$build_hint" -- \
    env VYNCC_BUILD_TYPE=Debug VYNCC_BUILD_TESTS=OFF VYNCC_DEBUG_INFO=OFF VYNCC_BUILD_DIR="$top/build/i686" \
    scripts/build.sh i686 --target VYNCC || code=$?
  echo "build i686 (program and libraries; beside the tests) $code $(( $(date +%s) - s ))" >"$logs/background-i686"
  [ "$native" = 1 ] || return 0
  s=$(date +%s); code=0
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Only the programs its tests run (the test program and the fuzz targets' smoke runs; not the tools and
  # benchmarks), at -O1 with line tables: the sanitizers' usual setting, about half the compile time of
  # -O2 with full debug information, and their reports still name file and line.
  step "configuring the codec's native build" "$logs/configure-native.log" "$build_hint" -- \
    cmake -S codec/g729 -B build/native-g729 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DG729_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" "${launcher[@]}" \
      -DG729_CHECK_WINDOWS_ARCHIVE="$top/build/x86_64/codec/g729/libvyncc_g729.a" \
  && step "building the codec natively" "$logs/build-native.log" "$build_hint" -- \
    cmake --build build/native-g729 -j"$jobs" --target g729_test_programs || code=$?
  echo "build codec natively (sanitizers; beside the tests) $code $(( $(date +%s) - s ))" >"$logs/background-native"
  [ "$code" = 0 ] || return 0
  # Its tests too: they need no display or Wine, and at nice 10 take what the tests under Wine leave.
  s=$(date +%s); code=0
  ctest --test-dir build/native-g729 --output-on-failure -j"$jobs" >"$logs/ctest-native.log" 2>&1 || code=$?
  echo "codec tests (native, sanitizers; beside the tests) $code $(( $(date +%s) - s ))" >"$logs/background-native-tests"
}
rm -f "$logs/background-i686" "$logs/background-native" "$logs/background-native-tests" "$logs/ctest-native.log"
set -m
background_builds &
background=$!
set +m
# Waits for the builds beside the tests; their times become phase lines, a failed one fails the command.
# Each build wrote one line: its phase name, then its exit code and its seconds.
native_tested=0
background_builds_end() {
  wait "$background" || true
  local kind f words code s
  for kind in i686 native native-tests; do
    f=$logs/background-$kind
    [ "$kind" = i686 ] || [ "$native" = 1 ] || continue
    # The codec's tests ran only when its build passed (a failed build has failed the command already).
    [ "$kind" != native-tests ] || [ -f "$f" ] || continue
    words=()
    [ -f "$f" ] && read -r -a words <"$f" || true
    if [ "${#words[@]}" -lt 3 ]; then
      echo "test: no record of the step beside the tests in $f (it ended before writing one)" >&2
      build_failed=1; continue
    fi
    s=${words[-1]}; code=${words[-2]}
    unset 'words[-1]' 'words[-1]'
    phase_lines+=("$(printf '  %-52s %3d:%02d' "${words[*]}" $((s / 60)) $((s % 60)))")
    if [ "$kind" = native-tests ]; then
      native_tested=1
      [ "$code" = 0 ] || status=1
    elif [ "$code" != 0 ]; then
      echo "test: ${words[*]}: failed (its message above says what failed)" >&2; build_failed=1
    fi
  done
}
build_failed=0

status=0
# The system's interpreter: it starts fastest.
py=python3; [ -x /usr/bin/python3 ] && py=/usr/bin/python3
phase "tests under Wine (x86_64)"
# ctest runs the test programs in groups of a suite's tests (scripts/run-test-group.py), which write
# each test's result to $results. The groups that must run alone (label "serial") run beside the others
# on lanes, each lane a display and Wine server of their own running one such group at a time: one lane
# for 1 job, 2 from 2 jobs, 3 from 8 (VYNCC_TEST_LANES sets another number). Those groups start the
# program with its peers and mostly wait on them (under a tenth of a processor each), so a second lane
# halves their part of the wall time at little cost to the others. Every test records whether it left resources behind in its first run; the
# growth pass below runs those tests twice.
lanes=${VYNCC_TEST_LANES:-$(( jobs >= 8 ? 3 : jobs >= 2 ? 2 : 1 ))}
[ "$lanes" -ge 1 ] || lanes=1
results=$top/build/x86_64/test-results
retry_results=$logs/retry-x86_64
first_run=$logs/first-run-growth
rm -rf "$first_run" "$results" "$retry_results" "$logs"/ctest-*x86_64.log "$logs/rerun-x86_64.log" "$logs/flaky.txt" \
  "$logs/hung.txt"
mkdir -p "$first_run"
run_wine_tests() {
  # A shell of its own: ctest's failure must not be hidden by tee's success.
  set -o pipefail
  ctest --test-dir build/x86_64 -L '^serial$' --output-on-failure -j"$lanes" \
    >"$logs/ctest-serial-x86_64.log" 2>&1 &
  local serial=$! code=0
  ctest --test-dir build/x86_64 -LE '^serial$' --output-on-failure -j"$jobs" 2>&1 | tee "$logs/ctest-x86_64.log" \
    || code=1
  wait "$serial" || code=1
  echo "== the tests that run alone (on $lanes lanes of their own: a display and Wine server each)"
  cat "$logs/ctest-serial-x86_64.log"
  return $code
}
export -f run_wine_tests
export logs jobs lanes
if ! VYNCC_WINE_LANES=$lanes VYNCC_RESOURCE_FIRST_RUN_DIR="Z:$first_run" scripts/with-wine.sh build/x86_64 \
     bash -c run_wine_tests; then
  if [ "$retry" != 0 ]; then
    phase "tests that failed, run once more (x86_64)"
    scripts/with-wine.sh build/x86_64 "$py" scripts/test-results.py retry "$results" "$retry_results" \
      --ctest-log "$logs/ctest-x86_64.log" --ctest-log "$logs/ctest-serial-x86_64.log" 2>&1 \
      | tee "$logs/rerun-x86_64.log" || true
  fi
fi
# Tests, not groups: failed first, passed on the retry is flaky.
count=("$py" scripts/test-results.py summary "$results" "$retry_results" --flaky "$logs/flaky.txt" \
  --hung "$logs/hung.txt" --ctest-log "$logs/ctest-x86_64.log" --ctest-log "$logs/ctest-serial-x86_64.log")
counts=$("${count[@]}" 2>"$logs/count.log") \
  || { step_report "counting the tests' results" "$logs/count.log" "" "$?" -- "${count[@]}"; stop "the results could not be counted"; }
read -r wine_passed wine_failed wine_skipped <<<"$counts"
# No result at all: the tests did not run.
[ $((wine_passed + wine_failed)) -gt 0 ] || { echo "no test results in $results"; wine_failed=1; }

phase "resource growth (x86_64: tests that grew in their first run, twice)"
report=$top/build/x86_64/resource-growth.txt
VYNCC_JOBS=$jobs scripts/resource-growth.sh build/x86_64 "$first_run" "$report" "$logs" || status=1
if [ -s "$report" ]; then cat "$report"; else echo "no growth reported"; fi
# The growth run's own failures: a test that passed under ctest can still fail when it runs twice in one
# process, and a failed test's growth line counts GoogleTest's records of the failure.
growth_failed=$(grep -h -E '^\[  FAILED  \] [^ ]+\.[^ ]+ \([0-9]+ ms\)' "$logs"/growth-*.log 2>/dev/null | sort -u || true)
if [ -n "$growth_failed" ]; then
  echo "tests that failed in the growth run (their output is in $logs/growth-*.log):"
  echo "$growth_failed"
fi

phase_end
background_builds_end
[ "$build_failed" = 0 ] || status=1
timing=$(find build/x86_64 -name g729_frame_timing.exe -print -quit)
if [ -n "$timing" ]; then
  phase "codec frame timing (x86_64 build under Wine; figures only)"
  step_shown "the codec's frame timing" "$logs/frame-timing.log" "" -- \
    scripts/with-wine.sh build/x86_64 scripts/wine-exec.sh build/x86_64 "$timing" \
    "Z:$top/codec/g729/testdata/conformance/speech_gb.pcm" "Z:$top/codec/g729/testdata/conformance/speech_f.pcm" \
    "Z:$top/codec/g729/testdata/conformance/speech_de.pcm" || status=1
fi
if [ "$native_tested" = 1 ]; then
  echo "== codec tests (native, sanitizers; run beside the tests under Wine)"
  cat "$logs/ctest-native.log"
fi

print_phases
if [ -s "$logs/flaky.txt" ]; then
  echo "flaky (failed, then passed on the retry; mend them): $(wc -l <"$logs/flaky.txt")"
  sed 's/^/  /' "$logs/flaky.txt"
else
  echo "flaky (failed, then passed on the retry): none"
fi
if [ -s "$logs/hung.txt" ]; then
  echo "test programs that did not end within 30 s after their tests (stopped; a defect to mend): $(wc -l <"$logs/hung.txt")"
  sed 's/^/  /' "$logs/hung.txt"
fi

# One closing line over the runs, counting tests: a test counts as failed when it failed its run and its
# retry. The tests under Wine are counted from their groups' result files, the native ones from ctest.
passed=$wine_passed; failed=$wine_failed
[ "$wine_skipped" = 0 ] || echo "skipped (GTEST_SKIP): $wine_skipped"
if [ "$native_tested" = 1 ]; then
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$logs/ctest-native.log" | tail -n1 || true)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
  else
    status=1
  fi
fi
[ "$failed" = 0 ] || status=1
echo "total: $passed passed, $failed failed"
exit $status
