#!/usr/bin/env bash
# Benchmark of the test command as CI runs it: clones this repository (the commit checked out here) into a
# fresh folder elsewhere, runs scripts/test.sh there and prints its phase times, the compiler cache's
# hits during the run and the whole wall time. A benchmark, not a test: it prints figures and passes on the
# test command's exit code.
#   scripts/bench-test-command.sh [--cores 0,1] [--dir <folder>] [--rev <commit>] [--keep]
#     --cores  run the command on these processors only (taskset); VYNCC_JOBS defaults to their number
#     --dir    the clone's folder (default: a new folder under /tmp); it must not exist yet
#     --rev    the commit to clone (default: HEAD of this checkout)
#     --keep   keep the clone afterwards (default: removed when the command passed; the command's
#              output is kept in build/bench-logs/ of this checkout)
# The compiler cache is the user's usual one: run it twice to see a warm run. VYNCC_DEPS_DIR, when set,
# is passed on (third-party builds made elsewhere); unset, the clone builds its own, as CI does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cores=""; dir=""; rev=HEAD; keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --rev) rev=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "bench-test-command: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$dir" ]; then dir=$(mktemp -d /tmp/vyncc-bench.XXXXXX); rmdir "$dir"; fi
[ ! -e "$dir" ] || { echo "bench-test-command: $dir exists" >&2; exit 2; }
commit=$(git -C "$top" rev-parse --verify "$rev^{commit}")

git clone -q --no-checkout "$top" "$dir"
git -C "$dir" checkout -q --detach "$commit"

run=()
if [ -n "$cores" ]; then
  run=(taskset -c "$cores")
  # Processors in the list: "0,1", "0-3", "0-1,4".
  n=0
  IFS=, read -r -a parts <<<"$cores"
  for p in "${parts[@]}"; do
    if [[ $p == *-* ]]; then n=$((n + ${p#*-} - ${p%-*} + 1)); else n=$((n + 1)); fi
  done
  export VYNCC_JOBS=${VYNCC_JOBS:-$n}
fi

# The cache's hits and misses of this run alone.
export CCACHE_STATSLOG=$dir/build/ccache-stats.log
mkdir -p "$dir/build"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start=$(date +%s)
set +e
"${run[@]}" bash "$dir/.ci/run" >"$dir/build/bench-test-command.log" 2>&1
code=$?
set -e
wall=$(( $(date +%s) - start ))
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "test command in $dir (commit ${commit:0:10})${cores:+ on processors $cores}, VYNCC_JOBS=${VYNCC_JOBS:-$(nproc)}"
sed -n '/^== wall time of each phase/,$p' "$dir/build/bench-test-command.log"
echo "compiler cache during the run:"
ccache --show-log-stats 2>/dev/null | grep -E 'Hits|Misses|Cacheable' | sed 's/^/  /' || true
printf 'whole run: %d:%02d (min:s), exit code %d; load average before %s, after %s\n' \
  $((wall / 60)) $((wall % 60)) "$code" "$load_before" "$load_after"
mkdir -p "$top/build/bench-logs"
saved=$top/build/bench-logs/test-command-$(date +%Y%m%d-%H%M%S).log
cp "$dir/build/bench-test-command.log" "$saved"
echo "log: $saved"
if [ "$code" = 0 ] && [ "$keep" = 0 ]; then
  rm -rf "$dir"
  echo "(clone removed)"
fi
exit "$code"
