#!/usr/bin/env python3
"""Counts the tests of a ctest run of grouped test programs (scripts/run-test-group.py's result files), runs
the failed ones once more, and names the flaky ones.

  test-results.py retry <results> <retry results> [--ctest-log <log>]
      runs every test that failed in <results> once more, each in a process of its own, one after the
      other; their results go to <retry results>.
  test-results.py summary <results> [<retry results>] [--flaky <file>] [--ctest-log <log>]
      prints "passed failed skipped" over the run; a test that failed counts as failed only when its
      retry failed too. With --flaky, writes the names of the tests that failed, then passed on their
      retry, one a line; with --hung, the groups whose program did not end after its tests.

A group whose result file has no end line (stopped from outside, by ctest's limit) counts as one failed
entry, "<group> (test program)", that runs the whole group again. With --ctest-log (any number), a group ctest lists
as failed that wrote no result file at all counts the same way (it cannot be run again).
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def read_group(path):
    """(group name, group filter, command, entries [(status, name, filter)]) of one result file."""
    entries, group, group_filter, command, done = [], None, None, [], False
    with open(path, errors="replace") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "group" and len(fields) >= 4:
                group, group_filter, command = fields[1], fields[2], json.loads(fields[3])
            elif fields[0] in ("passed", "failed", "skipped") and len(fields) >= 4:
                entries.append((fields[0], fields[1], fields[3]))
            elif fields[0] == "done":
                done = True
    if group and not done:
        entries.append(("failed", f"{group} (test program)", group_filter))
    return group, group_filter, command, entries


def ctest_failed(logs):
    """The names of the entries ctest logs list as failed."""
    names = []
    for log in logs or []:
        if not os.path.exists(log):
            continue
        listing = False
        for line in open(log, errors="replace"):
            if "The following tests FAILED:" in line:
                listing = True
            elif listing:
                m = re.match(r"^\s+\d+ - (.+) \([^)]*\)$", line.rstrip("\n"))
                if m:
                    names.append(m.group(1))
    return names


def load(results, ctest_log=None):
    """Every entry of a run: [(status, name, filter, command)]."""
    out, groups = [], set()
    for path in sorted(glob.glob(os.path.join(results, "*.txt"))):
        group, _, command, entries = read_group(path)
        groups.add(group)
        out += [(s, n, f, command) for s, n, f in entries]
    for name in ctest_failed(ctest_log):
        if name not in groups:
            out.append(("failed", f"{name} (test program)", None, None))
    return out


def retry(args):
    os.makedirs(args.retry_results, exist_ok=True)
    for i, (status, name, test_filter, command) in enumerate(load(args.results, args.ctest_log)):
        if status != "failed" or not command:
            continue
        print(f"== once more: {name}", flush=True)
        subprocess.run([sys.executable, os.path.join(HERE, "run-test-group.py"), "--group", f"retry-{i:04d}",
                        "--filter", test_filter, "--results", args.retry_results, "--limit", str(args.limit),
                        "--"] + command)


def hung_groups(results):
    """The groups whose program did not end after its tests."""
    names = []
    for path in sorted(glob.glob(os.path.join(results, "*.txt"))):
        with open(path, errors="replace") as f:
            names += [line.split("\t")[1].strip() for line in f if line.startswith("hung\t")]
    return names


def summary(args):
    if args.hung:
        with open(args.hung, "w") as f:
            f.writelines(n + "\n" for n in hung_groups(args.results))
    first = load(args.results, args.ctest_log)
    again = {}
    if args.retry_results and os.path.isdir(args.retry_results):
        for path in glob.glob(os.path.join(args.retry_results, "retry-*.txt")):
            group, _, _, entries = read_group(path)
            again[int(group.split("-")[1])] = entries
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    flaky = []
    for i, (status, name, _, _) in enumerate(first):
        if status != "failed" or i not in again:
            counts[status] += 1
            continue
        # Its retry: the test itself, or, for a group that did not finish, the group's tests.
        entries = again[i]
        failed = [e for e in entries if e[0] == "failed"]
        if name.endswith(" (test program)"):
            for s, _, _ in entries:
                counts[s] += 1
            if not entries:
                counts["failed"] += 1
        else:
            counts["failed" if failed or not entries else "passed"] += 1
        if entries and not failed:
            flaky.append(name)
    if args.flaky:
        with open(args.flaky, "w") as f:
            f.writelines(n + "\n" for n in flaky)
    print(counts["passed"], counts["failed"], counts["skipped"])


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="what", required=True)
    r = sub.add_parser("retry")
    r.add_argument("results")
    r.add_argument("retry_results")
    r.add_argument("--ctest-log", action="append")
    r.add_argument("--limit", type=float, default=300)
    s = sub.add_parser("summary")
    s.add_argument("results")
    s.add_argument("retry_results", nargs="?")
    s.add_argument("--flaky")
    s.add_argument("--hung", help="writes the groups whose program did not end after its tests")
    s.add_argument("--ctest-log", action="append")
    args = parser.parse_args()
    (retry if args.what == "retry" else summary)(args)


if __name__ == "__main__":
    main()
