#!/usr/bin/env python3
"""Starts many short test programs at once under Wine, again and again, and counts how they end.

  wine-start-stress.py --build <build folder> [--parallel 12] [--rounds 20] [--keep <folder>]
                       <program.exe>=<gtest filter> ...

Run it inside scripts/with-wine.sh (one display, one Wine server), as ctest runs the test groups. Each
start keeps its output and Wine's messages (stderr) apart; a start that ends other than with code 0, or
whose output lacks GoogleTest's closing line, is counted by kind and its stderr is kept in --keep
(WINEDEBUG set outside, e.g. WINEDEBUG=+process,+loaddll,+seh, goes there as well). A tool for finding
start and exit faults, not a test: it prints counts.
"""
import argparse
import collections
import concurrent.futures
import os
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PASSED = b"[  PASSED  ]"


def run(build, exe, test_filter, keep, index):
    command = [os.path.join(TOP, "scripts", "wine-exec.sh"), build, exe, "--gtest_filter=" + test_filter]
    started = time.monotonic()
    out = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
    took = time.monotonic() - started
    if out.returncode == 0 and PASSED in out.stdout:
        kind = "passed"
    elif not out.stdout.strip():
        kind = f"exit code {out.returncode}, no output"
    elif b"[  FAILED  ]" in out.stdout:
        kind = f"exit code {out.returncode}, a test failed"
    elif PASSED in out.stdout:
        kind = f"exit code {out.returncode} after its tests passed"
    else:
        kind = f"exit code {out.returncode}, output without the closing line"
    if kind != "passed" and keep:
        name = os.path.join(keep, f"{index:05d}-{os.path.basename(exe)}")
        with open(name + ".out", "wb") as f:
            f.write(out.stdout)
        with open(name + ".err", "wb") as f:
            f.write(out.stderr)
    return kind, took, out.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--parallel", type=int, default=12)
    parser.add_argument("--rounds", type=int, default=20, help="starts: parallel x rounds")
    parser.add_argument("--keep", default="")
    parser.add_argument("programs", nargs="+", help="<program.exe>=<gtest filter>")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = [p.split("=", 1) for p in args.programs]
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    counts = collections.Counter()
    stderr_lines = collections.Counter()
    slowest = 0.0
    # A new start as soon as one ends: --parallel programs run at any time.
    with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
        futures = []
        for index in range(args.parallel * args.rounds):
            exe, test_filter = programs[index % len(programs)]
            futures.append(pool.submit(run, build, os.path.join(build, exe), test_filter, args.keep, index))
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            kind, took, err = future.result()
            counts[kind] += 1
            slowest = max(slowest, took)
            if kind != "passed":
                for line in err.decode("utf-8", "replace").splitlines()[-20:]:
                    stderr_lines[line.strip()[:160]] += 1
            if done % 50 == 0 or kind != "passed":
                print(f"{done} ended: " + ", ".join(f"{k}: {v}" for k, v in sorted(counts.items())), flush=True)
    total = sum(counts.values())
    print(f"{total} starts, slowest {slowest:.1f} s")
    for kind, n in sorted(counts.items()):
        print(f"  {kind}: {n} (1 in {total / n:.0f})")
    if stderr_lines:
        print("stderr of the others (most frequent lines):")
        for line, n in stderr_lines.most_common(15):
            print(f"  {n:5d}  {line}")
    return 0 if counts["passed"] == total else 1


if __name__ == "__main__":
    sys.exit(main())
