#!/usr/bin/env python3
"""Lays pages out in chromium headless and prints every element's box.

    chromium_boxes.py [--screenshots FOLDER] WIDTH HEIGHT PAGE...

One chromium is started for all the pages and driven through its DevTools
protocol on a pipe. For each page, after its load event, a line
"page <path>" is printed, then one line per element of the body (the body
included) in document order: "<tag> <left> <top> <right> <bottom>" of
getBoundingClientRect() plus the page's scroll offset (document
coordinates), or "<tag> -" when the element has no box. The run ends with
"end". With --screenshots, each page's view is also saved as a PNG picture
in that folder, named after the page ("<name>.png" for "<name>.html").
Chromium runs with a profile folder of its own, removed afterwards.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

COLLECT = r"""
(function () {
  var out = [];
  var all = [document.body].concat(Array.prototype.slice.call(document.body.querySelectorAll('*')));
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    var tag = e.tagName.toLowerCase();
    if (e.getClientRects().length === 0) { out.push(tag + ' -'); continue; }
    var r = e.getBoundingClientRect();
    var x = window.scrollX, y = window.scrollY;
    out.push(tag + ' ' + [r.left + x, r.top + y, r.right + x, r.bottom + y].map(function (v) {
      return Math.round(v * 100) / 100;
    }).join(' '));
  }
  return out.join('\n');
})()
"""


class Pipe:
    def __init__(self, process, to_browser, from_browser):
        self.process = process
        self.to_browser = to_browser
        self.from_browser = from_browser
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.wait(lambda m: m.get("id") == self.next_id)

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def wait(self, matches):
        for i, message in enumerate(self.events):
            if matches(message):
                return self.events.pop(i)
        while True:
            message = self.read()
            if matches(message):
                if "error" in message:
                    raise RuntimeError(json.dumps(message["error"]))
                return message
            self.events.append(message)


def main():
    arguments = sys.argv[1:]
    screenshots = None
    if arguments[:1] == ["--screenshots"]:
        screenshots, arguments = arguments[1], arguments[2:]
    width, height = int(arguments[0]), int(arguments[1])
    pages = arguments[2:]
    profile = tempfile.mkdtemp(prefix="vyncc-chromium-")
    ours_read, browser_write = os.pipe()
    browser_read, ours_write = os.pipe()
    # The browser reads commands on descriptor 3 and writes on 4.
    # (through copies: a pipe's own descriptor may already be 3 or 4, and
    # dup2 onto itself would keep it closed on exec).
    def descriptors():
        read_copy, write_copy = os.dup(browser_read), os.dup(browser_write)
        os.dup2(read_copy, 3)
        os.dup2(write_copy, 4)
    command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", "--force-device-scale-factor=1", "--font-render-hinting=none",
               "--allow-file-access-from-files", "--user-data-dir=" + profile, "--remote-debugging-pipe",
               "--window-size=%d,%d" % (width, height), "about:blank"]
    # close_fds would close 3 and 4 after the descriptors are set.
    process = subprocess.Popen(command, preexec_fn=descriptors, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, close_fds=False)
    os.close(browser_read)
    os.close(browser_write)
    try:
        pipe = Pipe(process, ours_write, ours_read)
        targets = pipe.send("Target.getTargets")["result"]["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]["targetId"]
        session = pipe.send("Target.attachToTarget", {"targetId": page, "flatten": True})["result"]["sessionId"]
        pipe.send("Page.enable", session=session)
        pipe.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, session=session)
        for path in pages:
            url = "file://" + os.path.abspath(path)
            pipe.events = [m for m in pipe.events if m.get("method") != "Page.loadEventFired"]
            pipe.send("Page.navigate", {"url": url}, session=session)
            pipe.wait(lambda m: m.get("method") == "Page.loadEventFired" and m.get("sessionId") == session)
            result = pipe.send("Runtime.evaluate", {"expression": COLLECT, "returnByValue": True},
                               session=session)["result"]["result"]
            print("page " + path)
            print(result.get("value", ""))
            if screenshots:
                shot = pipe.send("Page.captureScreenshot", {"format": "png"}, session=session)["result"]["data"]
                name = os.path.splitext(os.path.basename(path))[0] + ".png"
                with open(os.path.join(screenshots, name), "wb") as picture:
                    picture.write(base64.b64decode(shot))
        print("end")
        sys.stdout.flush()
    finally:
        # Nothing of the browser's is kept: it is told to end (it ends its
        # own helpers), and stopped when it does not.
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
