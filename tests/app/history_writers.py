"""The window (its History window open, read again after every check) and lanterix-check
--watch write one history file at once, each checking a description file of its own, at
least 100 checks each: both succeed (no message box, no complaint), and afterwards the
file passes SQLite's integrity check and holds every check of both, and every change the
window's checks saw. lanterix-check is started anew now and then, so that programs come
and go beside the window's open connections, as they do when a timer runs it.
The window's checks run through scripted interpreters (history_window); lanterix-check
checks loopback addresses inside a network namespace of its own with its own DNS server
(in_netns.sh).
Usage: in_netns.sh run_python.sh history_writers.py HISTORY_WINDOW LANTERIX_CHECK"""

import json
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from verdict import fail, finish  # noqa: E402

WINDOW = os.path.abspath(sys.argv[1])
PROGRAM = os.path.abspath(sys.argv[2])
WINDOW_CHECKS = 100

work = tempfile.mkdtemp(prefix="lanterix-writers-")
history = os.path.join(work, "history.sqlite")
HOSTS = 5


def description(name):
    path = os.path.join(work, name)
    with open(path, "w") as out:
        out.write("Office\nDNS=127.0.0.1\n")
        for n in range(1, HOSTS + 1):
            out.write(f"{'pc' + str(n):<16}127.0.0.{n}\n")
    return path


nwd = description("watched.nwd")
window_nwd = description("window.nwd")

WATCHER_CHECKS = 100
ROUNDS_PER_RUN = 20  # then lanterix-check ends and starts again
rounds = []
watcher_errors = []
window_done = threading.Event()


def watch():
    """Runs lanterix-check --watch again and again until the window is done and it has
    checked WATCHER_CHECKS times."""
    while not window_done.is_set() or len(rounds) < WATCHER_CHECKS:
        watcher = subprocess.Popen([PROGRAM, "--quiet", "-f", "json", "--watch", "0.05",
                                    f"--history={history}", nwd],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        stopper = threading.Timer(120, watcher.kill)
        stopper.start()
        for n, line in enumerate(watcher.stdout):
            rounds.append(line)
            if n + 1 == ROUNDS_PER_RUN:
                watcher.send_signal(signal.SIGINT)
        _, errors = watcher.communicate(timeout=30)
        stopper.cancel()
        if watcher.returncode != 0 or errors:
            watcher_errors.append(f"status {watcher.returncode}, {errors!r}")
            return


watching = threading.Thread(target=watch)
watching.start()
runtime = os.path.join(work, "runtime")  # Qt's folder for the session, never the machine's
os.mkdir(runtime, 0o700)
window = subprocess.run([WINDOW, history, window_nwd, str(WINDOW_CHECKS)], capture_output=True,
                        text=True, timeout=300, env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
window_done.set()
watching.join()

what = "the window and lanterix-check --watch writing one history"
# The offscreen platform says what it cannot do with the History window; the rest counts.
window_errors = [line for line in window.stderr.splitlines()
                 if not line.startswith("This plugin does not support ")]
if window.returncode != 0 or window_errors or \
        window.stdout != f"recorded {WINDOW_CHECKS} checks\n":
    fail(f"{what}: the window: status {window.returncode}, {window.stdout!r}, {window.stderr!r}")
elif watcher_errors:
    fail(f"{what}: lanterix-check: {watcher_errors}")
elif len(rounds) < WATCHER_CHECKS:
    fail(f"{what}: only {len(rounds)} rounds of lanterix-check ran")
else:
    database = sqlite3.connect(history)
    integrity = database.execute("PRAGMA integrity_check").fetchall()
    checks = dict(database.execute(
        "SELECT n.file, count(*) FROM checks c JOIN networks n ON n.id = c.network "
        "GROUP BY n.file").fetchall())
    database.close()
    expected = {os.path.realpath(window_nwd): WINDOW_CHECKS, os.path.realpath(nwd): len(rounds)}
    # Every host of the window's file flips at every check after the first.
    changes = json.loads(subprocess.run(
        [PROGRAM, "--changes", "-f", "json", f"--history={history}", window_nwd],
        capture_output=True, text=True, check=True).stdout)["changes"]
    if integrity != [("ok",)] or checks != expected:
        fail(f"{what}: integrity {integrity}, checks recorded {checks}, not {expected}")
    elif len(changes) != HOSTS * (WINDOW_CHECKS - 1):
        fail(f"{what}: {len(changes)} changes of the window's hosts recorded")
    else:
        print(f"ok   {what}: {WINDOW_CHECKS} checks of the window and {len(rounds)} of "
              f"lanterix-check, all recorded with every change, the file sound")
    started = {json.loads(line)["started"] for line in rounds}
    if len(started) != len(rounds):
        fail(f"{what}: lanterix-check's rounds are not one JSON object a line")
finish()
