"""The status page of lanterix-check --listen in a real browser (Debian's chromium, headless,
driven by chromedriver's WebDriver protocol), in the network lab: it shows the lab's hosts
with the window's texts and tints (alive green, a host present without answering ping
blue with the window's tooltip), a hostile description as plain text, and, without a
reload, a host whose address went as dead; on a phone's width no column runs off the
screen. The browser runs in the lab's client namespace beside the program, and so does
this script's second half (--inside).
Usage: run_python.sh check_status_page.py LANTERIX_CHECK_PROGRAM"""

import json
import re
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from labrun import lab_down, lab_up, skip_without_lab, write_file
from listening import listening, wait_for
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
HOSTILE = '<img src=x onerror="document.title=\'hacked\'">'
PRESENT_WITHOUT_PING = "present: answered on the local link (ARP), but not to ping"
_opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Browser:
    """A chromium session through chromedriver on loopback."""

    def __init__(self, folder):
        for tool in ("chromium", "chromedriver"):
            if shutil.which(tool) is None:
                sys.exit(f"{tool} is missing: apt-get install chromium chromium-driver")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.driver = subprocess.Popen(["chromedriver", f"--port={port}"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{port}"
        wait_for("chromedriver", self._ready, 20)
        arguments = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={os.path.join(folder, 'profile')}",
                     "--window-size=1280,900"]
        answer = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "goog:chromeOptions": {"binary": shutil.which("chromium"), "args": arguments}}}})
        self.session = f"/session/{answer['sessionId']}"

    def _ready(self):
        try:
            return self._call("GET", "/status")["ready"]
        except OSError:
            return False

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with _opener.open(request, timeout=60) as response:
            return json.loads(response.read())["value"]

    def open(self, url):
        self._call("POST", self.session + "/url", {"url": url})

    def run(self, script):
        return self._call("POST", self.session + "/execute/sync", {"script": script, "args": []})

    def resize(self, width, height):
        self._call("POST", self.session + "/window/rect", {"width": width, "height": height})

    def close(self):
        try:
            self._call("DELETE", self.session)
        finally:
            self.driver.terminate()
            self.driver.wait(timeout=10)


# Each row's cells, the State cell's classes, tooltip and background, and whether the
# page has been loaded anew since the marker was set.
ROWS = """
const rows = [...document.querySelectorAll('#hosts tbody tr')].map(row => {
  const cells = [...row.cells];
  const state = cells[6];
  return {texts: cells.map(c => c.textContent), classes: [...state.classList],
          title: state.title, background: getComputedStyle(state).backgroundColor,
          address: row.dataset.address};
});
return {rows, marker: window.lanterixMarker === 1, title: document.title,
        images: document.querySelectorAll('#hosts img').length,
        status: document.getElementById('status').textContent};
"""


def channels(css):
    """Red, green and blue (0 to 255) of a computed colour: rgb(...), or color(srgb ...)
    with channels from 0 to 1, as a colour mixed in CSS computes."""
    numbers = [float(n) for n in re.findall(r"[\d.]+", css)[:3]]
    return [n * 255 for n in numbers] if css.startswith("color(") else numbers


def inside(facts, folder):
    f = facts
    hosts = [{"name": "alpha", "address": f["LAB_HOST1_IP"], "description": "the DNS server"},
             {"name": "quiet", "address": f["LAB_QUIET_IP"], "description": "ignores ping"},
             {"name": "leaving", "address": f["LAB_LEAVING_IP"], "description": HOSTILE}]
    network = write_file(folder, "lab.nwd", "Lab <network>", f["LAB_HOST1_IP"], hosts)
    browser = Browser(folder)
    try:
        with listening(PROGRAM, ["--watch", "2", network], os.path.join(folder, "log")) as (
                process, address):
            browser.open(f"http://{address[0]}:{address[1]}/")
            browser.run("window.lanterixMarker = 1;")
            page = wait_for("the hosts on the page", lambda: (lambda p: p if len(
                p["rows"]) == 3 else None)(browser.run(ROWS)), 40)
            if page is None:
                return
            by_address = {row["address"]: row for row in page["rows"]}
            alpha, quiet, leaving = (by_address[h["address"]] for h in hosts)
            red, green, blue = channels(alpha["background"])
            if alpha["texts"][0] != "alpha" or alpha["texts"][6] != "alive" or \
                    "alive" not in alpha["classes"] or not green > max(red, blue):
                fail(f"alpha: {alpha}")
            if alpha["texts"][5] != f["LAB_HOST1_NAME"] or \
                    alpha["texts"][2] != f["LAB_HOST1_MAC"].lower().replace(":", "-"):
                fail(f"alpha's DNS name or MAC address: {alpha['texts']}")
            red, green, blue = channels(quiet["background"])
            if quiet["texts"][6] != "dead" or "present" not in quiet["classes"] or \
                    quiet["title"] != PRESENT_WITHOUT_PING or not blue > max(red, green):
                fail(f"quiet, present without answering ping: {quiet}")
            if leaving["texts"][1] != HOSTILE or page["images"] or page["title"] == "hacked" or \
                    page["title"] != "Lab <network> - Lanterix":
                fail(f"the hostile description ran: {leaving['texts']}, {page['title']!r}")
            if not all(row["texts"][7] for row in (alpha, quiet, leaving)):
                fail(f"a present host without its last-seen time: {page['rows']}")
            if not page["status"].startswith("Checked at "):
                fail(f"the status line: {page['status']!r}")
            print("ok   the lab's hosts with the window's texts and tints, the description "
                  "as text")

            subprocess.run(["ip", "-n", f["LAB_LEAVING_NS"], "addr", "del",
                            f"{f['LAB_LEAVING_IP']}/24", "dev", "eth0"], check=True)
            script = ROWS
            gone = wait_for("the host that went shown dead", lambda: (lambda p: p if any(
                r["address"] == f["LAB_LEAVING_IP"] and r["texts"][6] == "dead" and
                "present" not in r["classes"] for r in p["rows"]) else None)(browser.run(script)),
                60)
            if gone:
                row = next(r for r in gone["rows"] if r["address"] == f["LAB_LEAVING_IP"])
                red, green, blue = channels(row["background"])
                if not gone["marker"] or not red > max(green, blue):
                    fail(f"the page after the host went: reloaded {not gone['marker']}, {row}")
                else:
                    print("ok   the host that went shown dead (red), without a reload")

            browser.resize(390, 844)
            narrow = browser.run("""return {wide: document.documentElement.scrollWidth,
                window: window.innerWidth,
                header: getComputedStyle(document.querySelector('thead')).display};""")
            if narrow["header"] != "none" or narrow["wide"] > narrow["window"]:
                fail(f"on a phone's width: {narrow}")
            else:
                print(f"ok   a phone's width ({narrow['window']} px): one card a host, "
                      "nothing off the screen")
    finally:
        browser.close()
    finish()


def main():
    if len(sys.argv) > 2 and sys.argv[2] == "--inside":
        with tempfile.TemporaryDirectory(prefix="lanterix-page-") as folder:
            inside(json.loads(sys.argv[3]), folder)
        return
    skip_without_lab()
    facts = lab_up("page")
    try:
        done = subprocess.run(["ip", "netns", "exec", facts["LAB_CLIENT_NS"], sys.executable,
                               os.path.abspath(__file__), PROGRAM, "--inside",
                               json.dumps(facts)], timeout=300)
        sys.exit(done.returncode)
    finally:
        lab_down(facts)


if __name__ == "__main__":
    main()
