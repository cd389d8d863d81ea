#!/usr/bin/env bash
# The resource-growth pass of scripts/test.sh: runs twice, in one process, the tests that left handles,
# GDI objects or heap blocks behind in their first run, and gathers what they leave behind in their
# second run (testing/resource_growth.h says how tests are counted and excused).
#   resource-growth.sh <build folder> <first-run folder> <report file> <log folder>
# <first-run folder> holds the files the ctest run wrote with VYNCC_RESOURCE_FIRST_RUN_DIR set (one per
# test process: <program>.<process id>.txt, the names of the tests that grew). A test that grew in
# nothing in its first run, its once-per-process making included, is not run again.
# The tests of each program are run in groups, VYNCC_JOBS groups at a time; the tests ctest runs alone
# (RUN_SERIAL) are run one program at a time on a display and Wine server of their own, beside them.
# Each group's output is in <log folder>/growth-<program>-<group>.log. Reports only: the exit code is 0 unless the pass itself
# could not run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); first_run=$2; report=$3; logs=$4
jobs=${VYNCC_JOBS:-$(nproc)}
group_size=${VYNCC_GROWTH_GROUP:-20}
work=$logs/growth-work
py=python3; [ -x /usr/bin/python3 ] && py=/usr/bin/python3
rm -rf "$work" "$logs"/growth-*.log "$report"
mkdir -p "$work"

# The tests ctest runs alone: the filters of its serial groups.
ctest --test-dir "$build" --show-only=json-v1 >"$work/ctest.json"
"$py" - "$work/ctest.json" >"$work/serial.txt" <<'EOF'
import json, sys
for test in json.load(open(sys.argv[1])).get("tests", []):
    if any(p.get("name") == "RUN_SERIAL" and p.get("value") for p in test.get("properties", [])):
        command = test.get("command", [])
        if "--filter" in command:
            print("\n".join(command[command.index("--filter") + 1].split(":")))
EOF

# Groups of tests: <work>/<program>-<n>.filter (parallel) and <program>-serial.filter.
count=0
shopt -s nullglob
for program in $(for f in "$first_run"/*.txt; do f=${f##*/}; echo "${f%.*.txt}"; done | sort -u); do
  exe=$(find "$build" -name "$program.exe" -print -quit)
  [ -n "$exe" ] || { echo "resource-growth: no $program.exe in $build" >&2; continue; }
  cat "$first_run/$program".*.txt | tr -d '\r' | sort -u >"$work/$program.all"
  "$py" - "$work/serial.txt" "$work/$program" <<'EOF'
import fnmatch, sys
serial = [p for p in open(sys.argv[1]).read().split() if p]
base = sys.argv[2]
with open(base + ".serial", "w") as s, open(base + ".parallel", "w") as p:
    for name in open(base + ".all").read().split():
        (s if any(fnmatch.fnmatchcase(name, pat) for pat in serial) else p).write(name + "\n")
EOF
  split -l "$group_size" -d -a 3 "$work/$program.parallel" "$work/$program-"
  for g in "$work/$program"-[0-9][0-9][0-9]; do mv "$g" "$g.filter"; done
  [ -s "$work/$program.serial" ] && cp "$work/$program.serial" "$work/$program-serial.filter"
  count=$((count + $(wc -l <"$work/$program.all")))
  echo "$exe" >"$work/$program.exe-path"
done
echo "resource growth: $count tests grew in their first run; running them twice"
[ "$count" -gt 0 ] || exit 0

run_group() {
  local filter_file=$1 name program exe
  name=$(basename "$filter_file" .filter)
  program=${name%-*}
  exe=$(cat "$work/$program.exe-path")
  VYNCC_RESOURCE_REPORT="Z:$work/$name.report" timeout 300 "$top/scripts/wine-exec.sh" "$build" "$exe" --gtest_repeat=2 \
    --gtest_brief=1 --gtest_filter="$(paste -sd: "$filter_file")" >"$logs/growth-$name.log" 2>&1 || true
}
export -f run_group
export top build work report logs

# Each group writes a report of its own (appends from processes side by side could mix); they are
# gathered into one at the end.
# The tests ctest runs alone run one program at a time on the second display and Wine server, beside
# the others.
run_all() {
  (
    export WINEPREFIX=$VYNCC_SERIAL_WINEPREFIX DISPLAY=$VYNCC_SERIAL_DISPLAY
    ls "$work"/*-serial.filter 2>/dev/null | xargs -r -P 1 -I{} bash -c 'run_group "$1"' _ {}
  ) &
  ls "$work"/*-[0-9][0-9][0-9].filter 2>/dev/null | xargs -r -P "$jobs" -I{} bash -c 'run_group "$1"' _ {}
  wait
}
export -f run_all
export jobs
VYNCC_WINE_SECOND=1 "$top/scripts/with-wine.sh" "$build" bash -c run_all
cat /dev/null "$work"/*.report | tr -d '\r' | sort >"$report"
[ -s "$report" ] || rm -f "$report"
exit 0
