#!/usr/bin/env python3
"""Runs a group of a GoogleTest program's tests in one process and records each test's own result.

  run-test-group.py --group <name> --filter <gtest filter> --results <folder> [--limit <s>] [--serial]
                    -- <command...>

<command...> starts the test program (under Wine: scripts/wine-exec.sh <build folder> <program.exe>); the
runner adds --gtest_filter. The program's output is passed on as it comes. Each test that ends is
written to <folder>/<group>.txt, one line each, tab-separated:

  group <TAB> <group> <TAB> <filter> <TAB> <command, as JSON>     (first)
  passed|failed|skipped <TAB> <test name> <TAB> <milliseconds> <TAB> <filter that runs it again>
  hung <TAB> <group>       the program did not end within 30 s after its tests and was stopped
  done                                                          (last, when the runner was not stopped)

A test that runs longer than the limit (default 300 s) stops the program: it fails as timed out. When
the program ends while a test runs (a crash, or stopped), that test fails and the tests of the group
that did not run yet run in a new process. A program that ends without running its tests (it did not
start, or failed after its tests) fails as the group's own entry, named "<group> (test program)", whose
filter is the whole group's. The exit code is 0 only when nothing failed.
"""
import argparse
import collections
import fcntl
import json
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

RUN = "[ RUN      ] "
ENDS = (("[       OK ] ", "passed"), ("[  FAILED  ] ", "failed"), ("[  SKIPPED ] ", "skipped"))
RAN = re.compile(r"^\[==========\] \d+ tests? from \d+ test (suites?|cases?) ran")
MS = re.compile(r"\((\d+) ms\)\s*$")
# The program's own last line (testing/program_end.cpp): the exit code its main gave, after its static
# destructors ran.
END = re.compile(r"^\[ END      \] exit code (-?\d+)$")
# How long a program may take to end after its last test.
EXIT_GRACE = 30
# The last lines of a program's standard error named when it ends without running its tests.
STDERR_KEPT = 40


def read_lines(stream, lines, kind):
    for raw in iter(stream.readline, b""):
        lines.put((kind, raw.decode("utf-8", "replace").rstrip("\r\n")))
    lines.put((kind, None))


def stop(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run_once(command, test_filter, limit, record):
    """Runs the program once with the filter. Returns (ran to the end, exit code, tests it ended, hung,
    the last lines of its standard error)."""
    # Standard error is read apart: Wine's own messages (a start that failed) go there, and are named
    # when the program ends without running its tests.
    process = subprocess.Popen(command + ["--gtest_filter=" + test_filter], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    lines = queue.Queue()
    readers = [threading.Thread(target=read_lines, args=(stream, lines, kind), daemon=True)
               for stream, kind in ((process.stdout, "out"), (process.stderr, "err"))]
    for reader in readers:
        reader.start()
    open_streams = len(readers)
    errors = collections.deque(maxlen=STDERR_KEPT)
    current, started, ended, complete, timed_out, hung = None, 0.0, set(), False, False, False
    stopped, said_end = False, None  # stopped by this runner; the code of the program's end line
    quiet = time.monotonic()  # when the last line came
    while True:
        try:
            kind, line = lines.get(timeout=1.0)
        except queue.Empty:
            line = ""
            if current and time.monotonic() - started > limit:
                print(f"run-test-group: {current} ran longer than {limit} s: stopping the test program",
                      flush=True)
                timed_out = stopped = True
                stop(process)
            elif process.poll() is not None and time.monotonic() - quiet > 5:
                # The program ended, but something it started still holds its output open: that is
                # stopped with it (the program's process group), and its output is not waited for.
                stop(process)
                break
            elif complete and not hung and time.monotonic() - started > EXIT_GRACE:
                # Every test has its result; the program's own end is a separate matter, named at the
                # end of scripts/test.sh.
                print(f"run-test-group: the test program did not end within {EXIT_GRACE} s after its "
                      "tests: stopping it", flush=True)
                hung = stopped = True
                stop(process)
            continue
        if line is None:
            open_streams -= 1
            if open_streams == 0:
                break
            continue
        quiet = time.monotonic()
        print(line, flush=True)
        if kind == "err":
            errors.append(line)
            continue
        if line.startswith(RUN):
            current, started = line[len(RUN):].strip(), time.monotonic()
            continue
        if RAN.match(line):
            complete, started = True, time.monotonic()
            continue
        said = END.match(line)
        if said:
            said_end = int(said.group(1))
            continue
        if not current:
            continue
        for mark, status in ENDS:
            rest = line[len(mark):] if line.startswith(mark) else None
            if rest is not None and rest.startswith(current) and rest[len(current):len(current) + 1] in (" ", ",", ""):
                took = MS.search(rest)
                record(status, current, int(took.group(1)) if took else int((time.monotonic() - started) * 1000))
                ended.add(current)
                current = None
                break
    code = process.wait()
    for reader in readers:
        reader.join(timeout=5)
    if code == -signal.SIGKILL and not stopped and said_end is not None:
        # Wine's server kills a program's process that has not left half a second after its last thread
        # ended; the program had ended, and said with which code.
        print(f"run-test-group: the program ended with exit code {said_end}; Wine's server then killed "
              "its process, which had not left yet", flush=True)
        code = said_end
    if current:
        why = f"ran longer than {limit} s" if timed_out else f"the test program ended during it (exit code {code})"
        print(f"run-test-group: {current} failed: {why}", flush=True)
        record("failed", current, int((time.monotonic() - started) * 1000))
        ended.add(current)
    return complete, (0 if hung else code), ended, hung, list(errors)


def print_errors(errors):
    """Names what the program said on its standard error (where Wine's own messages go)."""
    said = "\n".join("  " + line for line in errors) if errors else "  (nothing)"
    print(f"run-test-group: its standard error ended with:\n{said}", flush=True)


def list_tests(command, test_filter):
    """The names of the tests the filter selects, or None when the program cannot list them."""
    try:
        out = subprocess.run(command + ["--gtest_list_tests", "--gtest_filter=" + test_filter],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None
    if out.returncode != 0:
        return None
    names, suite = [], None
    for line in out.stdout.decode("utf-8", "replace").splitlines():
        line = line.rstrip("\r")
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        elif suite:
            names.append(suite + line.split("#")[0].strip())
    return names


def take_lane():
    """A group that must run alone takes a free lane of scripts/with-wine.sh (a display and Wine server of
    its own) and holds it until this runner ends: (number, Wine prefix, display), or None without lanes.
    The lock is on a file beside the lane's prefix; test programs do not inherit it, so a program left
    behind does not keep its lane."""
    count = int(os.environ.get("VYNCC_WINE_LANES") or 0)
    lanes = [(i, os.environ.get(f"VYNCC_LANE_{i}_WINEPREFIX"), os.environ.get(f"VYNCC_LANE_{i}_DISPLAY"))
             for i in range(1, count + 1)]
    lanes = [lane for lane in lanes if lane[1] and lane[2]]
    if not lanes:
        return None
    # Start at a different lane for each runner, so that runners started together try different locks.
    first = os.getpid() % len(lanes)
    while True:
        for lane in lanes[first:] + lanes[:first]:
            held = open(lane[1] + ".lock", "w")
            try:
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                held.close()
                continue
            HELD_LANES.append(held)
            return lane
        # Every lane is busy (ctest runs more groups at once than there are lanes): wait for one.
        time.sleep(0.2)


HELD_LANES = []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--group", required=True)
    parser.add_argument("--filter", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--limit", type=float, default=300)
    parser.add_argument("--serial", action="store_true",
                        help="a group that must run alone: on a free lane (a display and Wine server of "
                             "its own) when scripts/with-wine.sh keeps lanes up")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no test program")

    lane = take_lane() if args.serial else None
    if lane:
        print(f"run-test-group: on lane {lane[0]} (display {lane[2]})", flush=True)
        os.environ["WINEPREFIX"], os.environ["DISPLAY"] = lane[1], lane[2]
    os.makedirs(args.results, exist_ok=True)
    path = os.path.join(args.results, re.sub(r"[^A-Za-z0-9_.#~+-]", "_", args.group) + ".txt")
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    with open(path, "w") as results:
        # The group's own line first, so that a run stopped from outside still names its group.
        results.write("group\t" + "\t".join([args.group, args.filter, json.dumps(command)]) + "\n")
        results.flush()

        def record(status, name, ms, test_filter=None):
            counts[status] += 1
            results.write(f"{status}\t{name}\t{ms}\t{test_filter or name}\n")
            results.flush()

        done = set()
        test_filter = args.filter
        while True:
            complete, code, ended, hung, errors = run_once(command, test_filter, args.limit, record)
            done |= ended
            if hung:
                results.write(f"hung\t{args.group}\n")
            if complete:
                if code != 0 and counts["failed"] == 0:
                    print(f"run-test-group: the test program exited with code {code} after its tests",
                          flush=True)
                    print_errors(errors)
                    record("failed", f"{args.group} (test program)", 0, args.filter)
                break
            # The program ended before its tests were done: run the rest in a new process.
            listed = list_tests(command, args.filter)
            rest = [n for n in listed if n not in done] if listed is not None else None
            if not ended or rest is None:
                print(f"run-test-group: the test program ended (exit code {code}) before running "
                      f"{'its tests' if not ended else 'the rest of its tests'}", flush=True)
                print_errors(errors)
                record("failed", f"{args.group} (test program)", 0,
                       ":".join(rest) if rest else args.filter)
                break
            if not rest:
                break
            print(f"run-test-group: {len(rest)} tests of the group left: running them in a new process",
                  flush=True)
            test_filter = ":".join(rest)
        results.write("done\n")
    print(f"run-test-group: {args.group}: {counts['passed']} passed, {counts['failed']} failed"
          + (f", {counts['skipped']} skipped" if counts["skipped"] else ""), flush=True)
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
