#!/usr/bin/env bash
# Runs one mutation target for many mutants and prints its figures: mutants per second, crashes,
# hangs, and how many mutants were accepted (and how many of those the format forbids).
#   scripts/mutation-bench.sh <build dir> <tests exe name> <gtest filter> [mutants=1000000] [first index=0]
# e.g. scripts/mutation-bench.sh build/x86_64 package_tests 'PackageMutation.Image' 1000000
# A run of mutants from a first index up to (not including) the given count is one share of a longer
# run: four shares 0-250000, 250000-500000, ... run side by side and their sums add up.
# A crash or hang stops the test executable after it saved the input as a fixture in the target's
# crash folder (testdata/.../crashes); the run resumes at the next index, so every crash is counted
# and kept. The known failures of a target are not skipped here. Figures go to stdout, the last line
# being the sum. Several runs may share one Wine server: start them under one
#   scripts/with-wine.sh <build dir> env VYNCC_WINE_UP=1 ... (each run then skips its own set-up).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build dir}; exe_name=${2:?tests exe}; filter=${3:?gtest filter}; total=${4:-1000000}
first=${5:-0}
build=$(cd "$build" && pwd)
exe=$(find "$build" -name "$exe_name.exe" -print -quit)
[ -n "$exe" ] || { echo "no $exe_name.exe under $build" >&2; exit 2; }

if [ "${VYNCC_WINE_UP:-0}" != 1 ]; then
  exec "$top/scripts/with-wine.sh" "$build" env VYNCC_WINE_UP=1 "$0" "$@"
fi

start=$first; mutants=0; accepted=0; forbidden=0; refused=0; crashes=0; hangs=0; ms=0; target=""
log=$(mktemp)
while [ "$start" -lt "$total" ]; do
  left=$((total - start))
  VYNCC_MUTATION_BENCH=1 VYNCC_MUTANTS=$left VYNCC_MUTATION_START=$start \
    "$top/scripts/wine-exec.sh" "$build" "$exe" \
    --gtest_filter="$filter" >"$log" 2>&1
  figures=$(grep -a '^mutation-figures ' "$log" | tail -1)
  if [ -z "$figures" ]; then
    echo "no figures from the run at index $start:" >&2; tail -20 "$log" >&2; rm -f "$log"; exit 1
  fi
  field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$figures"; }
  target=$(sed -n 's/.*target=\([^ ]*\).*/\1/p' <<<"$figures")
  mutants=$((mutants + $(field mutants))); accepted=$((accepted + $(field accepted)))
  forbidden=$((forbidden + $(field forbidden))); refused=$((refused + $(field refused)))
  ms=$((ms + $(field ms)))
  stop=$(grep -a '^mutation-stop ' "$log" | tail -1)
  if [ -n "$stop" ]; then
    echo "$stop"
    index=$(sed -n 's/.* index=\([0-9]*\).*/\1/p' <<<"$stop")
    case $stop in
      "mutation-stop hang"*) hangs=$((hangs + 1)) ;;
      *) crashes=$((crashes + 1)) ;;
    esac
    mutants=$((mutants + 1))
    start=$((index + 1))
  else
    start=$total
  fi
done
rm -f "$log"
rate=0; [ "$ms" -gt 0 ] && rate=$((mutants * 1000 / ms))
pct() { [ "$mutants" -gt 0 ] && awk -v a="$1" -v n="$mutants" 'BEGIN { printf "%.2f", 100 * a / n }' || echo 0; }
echo "target=$target mutants=$mutants rate=${rate}/s crashes=$crashes hangs=$hangs" \
     "accepted=$accepted ($(pct "$accepted")%) forbidden-accepted=$forbidden ($(pct "$forbidden")%)" \
     "refused=$refused seconds=$((ms / 1000))"
