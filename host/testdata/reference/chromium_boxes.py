#!/usr/bin/env python3
"""Lays pages out in chromium headless and prints every element's box.

    chromium_boxes.py [--screenshots FOLDER] [--parts] WIDTH HEIGHT PAGE...

One chromium is started for all the pages and driven through its DevTools
protocol on a pipe. For each page, after its load event, a line
"page <path>" is printed, then one line per element of the body (the body
included) in document order: "<tag> <left> <top> <right> <bottom>" of
getBoundingClientRect() plus the page's scroll offset (document
coordinates), or "<tag> -" when the element has no box. The run ends with
"end". With --parts, each element's line gives its boxes one by one
instead (getClientRects(), in document coordinates): "<tag> <count>"
followed by "<left> <top> <right> <bottom>" of each. With --screenshots, each page's view is also saved as a PNG picture
in that folder, named after the page ("<name>.png" for "<name>.html").
Chromium runs with a profile folder of its own, removed afterwards. Other
scripts start and drive chromium the same way through the Chromium class.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Every element's line: its bounding box, or with parts its boxes one by one.
COLLECT = r"""
(function (parts) {
  var out = [];
  var all = [document.body].concat(Array.prototype.slice.call(document.body.querySelectorAll('*')));
  var x = window.scrollX, y = window.scrollY;
  function edges(r) {
    return [r.left + x, r.top + y, r.right + x, r.bottom + y].map(function (v) {
      return Math.round(v * 100) / 100;
    }).join(' ');
  }
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    var tag = e.tagName.toLowerCase(), rects = e.getClientRects();
    if (parts) {
      out.push([tag, rects.length].concat(Array.prototype.map.call(rects, edges)).join(' '));
    } else {
      out.push(tag + ' ' + (rects.length === 0 ? '-' : edges(e.getBoundingClientRect())));
    }
  }
  return out.join('\n');
})(%s)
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


class Chromium:
    """One chromium headless with a page of a view's size, driven through its
    DevTools protocol on a pipe; with a profile folder of its own, removed
    when it ends. Used as a context manager."""

    def __init__(self, width, height):
        self.width, self.height = width, height

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="vyncc-chromium-")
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
                   "--allow-file-access-from-files", "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                   "--window-size=%d,%d" % (self.width, self.height), "about:blank"]
        # close_fds would close 3 and 4 after the descriptors are set.
        self.process = subprocess.Popen(command, preexec_fn=descriptors, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, close_fds=False)
        os.close(browser_read)
        os.close(browser_write)
        try:
            self.pipe = Pipe(self.process, ours_write, ours_read)
            targets = self.pipe.send("Target.getTargets")["result"]["targetInfos"]
            page = [t for t in targets if t["type"] == "page"][0]["targetId"]
            self.session = self.pipe.send("Target.attachToTarget",
                                          {"targetId": page, "flatten": True})["result"]["sessionId"]
            self.send("Page.enable")
            self.send("Emulation.setDeviceMetricsOverride",
                      {"width": self.width, "height": self.height, "deviceScaleFactor": 1, "mobile": False})
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def send(self, method, params=None):
        return self.pipe.send(method, params, session=self.session)

    def load(self, path):
        """Navigates to the page file and waits for its load event."""
        pipe, session = self.pipe, self.session
        pipe.events = [m for m in pipe.events if m.get("method") != "Page.loadEventFired"]
        self.send("Page.navigate", {"url": "file://" + os.path.abspath(path)})
        pipe.wait(lambda m: m.get("method") == "Page.loadEventFired" and m.get("sessionId") == session)

    def evaluate(self, expression):
        """The expression's value in the page (JSON-able values)."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result["result"]["result"].get("value")

    def __exit__(self, *error):
        # Nothing of the browser's is kept: it is told to end (it ends its
        # own helpers), and stopped when it does not.
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
        return False


def main():
    arguments = sys.argv[1:]
    screenshots = None
    if arguments[:1] == ["--screenshots"]:
        screenshots, arguments = arguments[1], arguments[2:]
    parts = arguments[:1] == ["--parts"]
    if parts:
        arguments = arguments[1:]
    width, height = int(arguments[0]), int(arguments[1])
    pages = arguments[2:]
    with Chromium(width, height) as chromium:
        for path in pages:
            chromium.load(path)
            print("page " + path)
            print(chromium.evaluate(COLLECT % ("true" if parts else "false")) or "")
            if screenshots:
                shot = chromium.send("Page.captureScreenshot", {"format": "png"})["result"]["data"]
                name = os.path.splitext(os.path.basename(path))[0] + ".png"
                with open(os.path.join(screenshots, name), "wb") as picture:
                    picture.write(base64.b64decode(shot))
        print("end")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
