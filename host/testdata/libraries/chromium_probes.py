#!/usr/bin/env python3
"""Runs probe pages in chromium headless and prints what their probes found.

    chromium_probes.py PAGE...

One chromium (started as the layout reference starts it, in an 800x600
view) loads each page and waits until its probes have run
(window.probesDone, at most 30 seconds), with the page focused as a shown
page is; then a line "page <path>" is
printed, followed by the page's window.probeResults ("name<TAB>value" lines;
nothing when the probes did not finish). The run ends with "end".
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reference"))
from chromium_boxes import Chromium  # noqa: E402

LIMIT_SECONDS = 30


def main():
    with Chromium(800, 600) as chromium:
        # The page has the focus as a shown page in its window does (a
        # headless one has none: focus() would raise no focus events).
        chromium.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        for path in sys.argv[1:]:
            chromium.load(path)
            deadline = time.monotonic() + LIMIT_SECONDS
            while chromium.evaluate("window.probesDone === true") is not True and time.monotonic() < deadline:
                time.sleep(0.05)
            print("page " + path)
            if chromium.evaluate("window.probesDone === true") is True:
                print(chromium.evaluate("window.probeResults"))
        print("end")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
