"""SIGINT or SIGTERM during a check: lanterix-check ends with 128 + the signal's number,
writes no report (an --output file is neither made nor left half-written), and leaves no
interpreter or tool behind. Runs inside a network namespace of its own (in_netns.sh), where
198.18.50.0/24 lies on a link (a veth pair) where nobody answers: pings there are never
answered, so the check runs long enough to be interrupted while ping.exe is running.
Usage: in_netns.sh run_python.sh check_interrupt.py LANTERIX_CHECK_PROGRAM"""

import os
import signal
import subprocess
import sys
import tempfile
import time

from leftovers import TOOL_NAMES, left_behind, namespace_id, processes_in
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
HERE = namespace_id()
def write_file(folder):
    path = os.path.join(folder, "silent.nwd")
    with open(path, "w") as out:
        out.write("Silent hosts\nDNS=127.0.0.1\n")
        out.write(f"{'loop':<16}{'127.0.0.1':<16}answers\n")
        for n in range(2, 10):
            out.write(f"{'quiet-' + str(n):<16}{'198.18.50.' + str(n):<16}never answers\n")
    return path


def wait_for(names, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if processes_in(HERE, names):
            return True
        time.sleep(0.02)
    return False


def interrupt(folder, path, sig):
    what = f"{signal.Signals(sig).name} during the pings"
    output = os.path.join(folder, "report.json")
    # Two at a time: eight silent hosts keep the check busy for several seconds.
    process = subprocess.Popen([PROGRAM, "--jobs", "2", "--format", "json", "--output", output,
                                path], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        if not wait_for({"ping.exe"}, 20):
            fail(f"{what}: no ping.exe ever ran")
        time.sleep(0.3)
        if process.poll() is not None:
            fail(f"{what}: the check ended before it was interrupted")
    finally:
        process.send_signal(sig)
        out, err = process.communicate(timeout=30)
    expected = 128 + sig
    if process.returncode != expected:
        fail(f"{what}: exit status {process.returncode}, not {expected}; {err!r}")
    if out:
        fail(f"{what}: printed {out!r}")
    leftovers = [name for name in os.listdir(folder) if name != "silent.nwd"]
    if leftovers:
        fail(f"{what}: files written: {leftovers}")
    if left := left_behind(HERE, TOOL_NAMES):
        fail(f"{what}: processes left behind: {left}")
    elif process.returncode == expected:
        print(f"ok   {what}: exit status {expected}, nothing written, no process left")


def main():
    for command in (["link", "add", "silent0", "type", "veth", "peer", "name", "silent1"],
                    ["addr", "add", "198.18.50.1/24", "dev", "silent0"],
                    ["link", "set", "silent0", "up"], ["link", "set", "silent1", "up"]):
        subprocess.run(["ip", *command], check=True)
    with tempfile.TemporaryDirectory(prefix="lanterix-check-interrupt-") as folder:
        path = write_file(folder)
        for sig in (signal.SIGINT, signal.SIGTERM):
            interrupt(folder, path, sig)
    finish()


main()
