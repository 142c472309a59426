"""lanterix-check's history, program run after program run: --on-change's command gets
exactly the comings and goings the history announces, in its environment, with hostile
names as plain text and no shell anywhere; the history outlives each run; --changes and
--last-seen read it back (parsed with json and csv) and Prometheus gets the last-seen
time (parsed with prometheus_client); a damaged history file and one of a newer version
are refused in one line, left as they were, and the check reports as without a history;
under --watch a hanging or failing command is reported and bounded and never holds up
the rounds.
Runs inside a network namespace of its own with its own DNS server (in_netns.sh). Hosts
come and go as their addresses (10.77.0.x) are added to and removed from the namespace's
loopback; nothing answers them otherwise (no route).
Usage: in_netns.sh run_python.sh check_history.py LANTERIX_CHECK_PROGRAM"""

import csv
import datetime
import glob
import hashlib
import io
import json
import os
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

from prometheus_client.parser import text_string_to_metric_families

from verdict import fail, finish, report_of

PROGRAM = os.path.abspath(sys.argv[1])
WORK = tempfile.mkdtemp(prefix="lanterix-history-")
ENVIRONMENT = dict(os.environ, TZ="CET-1CEST,M3.5.0,M10.5.0/3")

# Names as hostile as a description file's 15 columns allow: quotes, command
# substitutions, shell operators, and line breaks other than CR and LF (which end the line).
TITLE = "Lab \"A\" $(touch PWNED) `touch PWNED` 'q' ; rm -rf / \u2028 end"
HOSTS = [
    ("a'b\"c$(id)", "10.77.0.1"),
    ("$(touch PWNED)", "10.77.0.2"),
    ("`touch PWNED`;&", "10.77.0.3"),
    ("x\x0by\u2028z\u0085!", "10.77.0.4"),
]

# The command of --on-change: writes what it got (its arguments, and its environment's
# LANTERIX_ variables as bytes) to a file of its own in the folder it is given.
RECORDER = """
import json, os, sys, time
got = {k.decode(): v.decode("utf-8") for k, v in os.environb.items() if k.startswith(b"LANTERIX_")}
got["argv"] = sys.argv[1:]
name = os.path.join(sys.argv[1], f"{time.monotonic_ns()}-{os.getpid()}.json")
with open(name + ".part", "w") as out:
    json.dump(got, out)
os.rename(name + ".part", name)
"""


def write(name, text, mode="w"):
    path = os.path.join(WORK, name)
    with open(path, mode) as out:
        out.write(text)
    return path


def description(name, title, hosts):
    lines = [title, "DNS=127.0.0.1"]
    for host_name, address in hosts:
        field = host_name.encode()
        lines.append((field + b" " * (16 - len(field))).decode() + address)
    return write(name, "\n".join(lines) + "\n")


def address(verb, host):
    subprocess.run(["ip", "addr", verb, f"{host}/32", "dev", "lo"], check=True)


def run(arguments, stdin=None):
    return subprocess.run([PROGRAM, "--quiet", *arguments], capture_output=True, text=True,
                          timeout=120, env=ENVIRONMENT, cwd=WORK, input=stdin)


def recorded(folder):
    found = []
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        with open(path) as record:
            found.append(json.load(record))
    return found


def check_on_change_and_restarts():
    """Five runs of the program, hosts coming and going between them."""
    what = "--on-change over five runs"
    nwd = description("office.nwd", TITLE, HOSTS)
    history = os.path.join(WORK, "history.sqlite")
    records = os.path.join(WORK, "records")
    os.mkdir(records)
    recorder = write("recorder.py", RECORDER)
    on_change = f"--on-change={sys.executable} {recorder} {records}"
    started = []

    def check(run_number):
        done = run(["-f", "json", f"--history={history}", on_change, nwd])
        report = report_of(f"{what}: run {run_number}", done, (0, 1))
        if done.stderr:
            fail(f"{what}: run {run_number} complained: {done.stderr!r}")
        started.append(report["started"] if report else None)
        return report

    for _, host in HOSTS:
        address("add", host)
    first = check(1)
    if first and [h["name"] for h in first["hosts"][:4]] != [name for name, _ in HOSTS]:
        fail(f"{what}: the file's names were not read as written: {first['hosts']}")
    for host in ("10.77.0.1", "10.77.0.2", "10.77.0.3"):
        address("del", host)
    check(2)  # missed once: nothing announced
    check(3)  # twice
    address("add", "10.77.0.3")  # back after two missed checks: it never went
    check(4)  # a third time: 10.77.0.1 and 10.77.0.2 went
    after_went = recorded(records)
    address("add", "10.77.0.1")
    check(5)  # 10.77.0.1 came
    got = recorded(records)

    nwd_path = os.path.realpath(nwd)
    base = {"LANTERIX_NETWORK": TITLE, "LANTERIX_FILE": nwd_path, "LANTERIX_MAC": "",
            "LANTERIX_DNS_NAME": "", "argv": [records]}
    def announced(kind, **fields):
        return dict(base, LANTERIX_KIND=kind, LANTERIX_STATE=kind, **fields)

    expected = [
        announced("went", LANTERIX_NAME=HOSTS[0][0], LANTERIX_ADDRESS="10.77.0.1",
                  LANTERIX_SINCE=started[1], LANTERIX_ABSENT_SINCE=started[1],
                  LANTERIX_LAST_SEEN=started[0]),
        announced("went", LANTERIX_NAME=HOSTS[1][0], LANTERIX_ADDRESS="10.77.0.2",
                  LANTERIX_SINCE=started[1], LANTERIX_ABSENT_SINCE=started[1],
                  LANTERIX_LAST_SEEN=started[0]),
        announced("came", LANTERIX_NAME=HOSTS[0][0], LANTERIX_ADDRESS="10.77.0.1",
                  LANTERIX_SINCE=started[4], LANTERIX_ABSENT_SINCE=started[1],
                  LANTERIX_LAST_SEEN=started[0]),
    ]
    key = lambda r: (r.get("LANTERIX_KIND", ""), r.get("LANTERIX_ADDRESS", ""))
    if len(after_went) != 2:
        fail(f"{what}: {len(after_went)} commands after the third missed check, not 2")
    if sorted(got, key=key) != sorted(expected, key=key):
        fail(f"{what}: the commands got\n  {got}\nnot\n  {expected}")
    else:
        print(f"ok   {what}: exactly the two goings and the coming, names as plain text")
    pwned = glob.glob(os.path.join(WORK, "**", "PWNED"), recursive=True) + glob.glob("PWNED")
    if pwned:
        fail(f"{what}: a name was run as a command: {pwned}")
    return nwd, history, started


def check_reading_back(nwd, history, started):
    what = "--changes as JSON"
    report = report_of(what, run(["--changes", "-f", "json", f"--history={history}", nwd]))
    if report:
        announced = sorted((c["time"], c["address"], c["change"], c["wasPresent"], c["present"],
                            c["lastSeen"])
                           for c in report["changes"] if c["change"] != "changed")
        flapper = [(c["time"], c["fromState"], c["toState"], c["change"])
                   for c in report["changes"] if c["address"] == "10.77.0.3"]
        if announced != sorted([(started[3], "10.77.0.1", "went", True, False, started[0]),
                                (started[3], "10.77.0.2", "went", True, False, started[0]),
                                (started[4], "10.77.0.1", "came", False, True, started[0])]):
            fail(f"{what}: announced {announced}")
        elif flapper != [(started[1], "alive", "dead", "changed"),
                         (started[3], "dead", "alive", "changed")]:
            fail(f"{what}: the host that missed two checks: {flapper}")
        elif report["title"] != TITLE or report["file"] != os.path.realpath(nwd):
            fail(f"{what}: title {report['title']!r}, file {report['file']!r}")
        else:
            print(f"ok   {what}: the comings and goings marked, a host missing twice not")

    what = "--changes --since"
    report = report_of(what, run(["--changes", f"--since={started[3]}", "-f", "json",
                                  f"--history={history}", nwd]))
    if report and sorted({c["time"] for c in report["changes"]}) != [started[3], started[4]]:
        fail(f"{what}: {report['changes']}")
    elif report:
        print(f"ok   {what}: only the changes from then on")

    what = "--last-seen as CSV"
    done = run(["--last-seen", "-f", "csv", f"--history={history}", nwd])
    rows = {row["address"]: row for row in csv.DictReader(io.StringIO(done.stdout, newline=""))}
    gone = rows.get("10.77.0.2", {})
    back = rows.get("10.77.0.1", {})
    if done.returncode != 0 or len(rows) != len(HOSTS) + 1:
        fail(f"{what}: status {done.returncode}, rows {rows}, {done.stderr!r}")
    elif (gone.get("last_seen"), gone.get("missed_checks"), gone.get("state")) != \
            (started[0], "4", "dead") or gone.get("name") != HOSTS[1][0]:
        fail(f"{what}: the host that went: {gone}")
    elif (back.get("last_seen"), back.get("missed_checks")) != (started[4], "0"):
        fail(f"{what}: the host that came: {back}")
    else:
        print(f"ok   {what}: each host's last sighting and the checks it missed")

    what = "--last-seen of a copy of the file"
    os.makedirs(os.path.join(WORK, "copy"), exist_ok=True)
    copy = os.path.join(WORK, "copy", "office.nwd")
    with open(nwd, "rb") as original, open(copy, "wb") as out:
        out.write(original.read())
    done = run(["--last-seen", "-f", "csv", f"--history={history}", copy])
    said = f"No history of {os.path.realpath(copy)} yet; the history holds {os.path.realpath(nwd)}"
    if done.returncode != 0 or done.stderr.count("\n") != 1 or said not in done.stderr:
        fail(f"{what}: status {done.returncode}, {done.stderr!r}")
    else:
        print(f"ok   {what}: said in one line ({done.stderr.strip()})")

    what = "Prometheus with a history"
    done = run(["-f", "prometheus", f"--history={history}", nwd])
    seen = {}
    uptime = {}
    for family in text_string_to_metric_families(done.stdout):
        for sample in family.samples:
            if sample.name == "lanterix_host_last_seen_timestamp_seconds":
                seen[sample.labels["address"]] = sample.value
            if sample.name == "lanterix_host_uptime_ratio":
                uptime[sample.labels["address"]] = sample.value
    first_check = datetime.datetime.fromisoformat(started[0]).timestamp()
    if abs(seen.get("10.77.0.2", 0) - first_check) > 0.002 or len(seen) != len(HOSTS) + 1:
        fail(f"{what}: last seen {seen}, the first check began at {first_check}")
    elif len(uptime) != len(HOSTS) + 1 or not all(0 <= v <= 1 for v in uptime.values()) \
            or not uptime.get("10.77.0.2", 1) < 1:
        fail(f"{what}: the last day's uptime {uptime}")
    else:
        print(f"ok   {what}: a host away since the first run was last seen then, and was "
              f"up {uptime['10.77.0.2']:.0%} of the checked day")


def check_reading_as_a_user_who_may_only_read(nwd, history):
    """The service writes the history as root; anyone may read it (a folder and file
    others may read, as the unit leaves them), after every writer has exited: SQLite opens
    the write-ahead log read-only and keeps its index in memory, making no file."""
    what = "reading the history as a user who may only read it"
    os.chmod(WORK, 0o755)
    listing = lambda: sorted((name, os.stat(os.path.join(WORK, name)).st_size)
                             for name in os.listdir(WORK))
    before = listing()
    for query in (["--changes"], ["--last-seen"], ["--uptime", "--since=7d"]):
        as_root = run([*query, "-f", "json", f"--history={history}", nwd])
        as_nobody = subprocess.run(
            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", PROGRAM,
             "--quiet", *query, "-f", "json", f"--history={history}", nwd],
            capture_output=True, text=True, timeout=60, env=ENVIRONMENT, cwd=WORK)
        if as_nobody.returncode != 0 or as_nobody.stderr or \
                json.loads(as_nobody.stdout or "{}").get("hosts", "-") != \
                json.loads(as_root.stdout).get("hosts", "-") or \
                json.loads(as_nobody.stdout).get("changes") != \
                json.loads(as_root.stdout).get("changes"):
            fail(f"{what}: {query[0]}: status {as_nobody.returncode}, {as_nobody.stderr!r}")
            break
    else:
        if listing() != before:
            fail(f"{what}: files changed: {before} became {listing()}")
        else:
            print(f"ok   {what}: --changes, --last-seen and --uptime as nobody, the same as "
                  f"root's, no file made")
    os.chmod(WORK, 0o700)


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def check_refused_files():
    nwd = description("refused.nwd", "Refused", [("here", "10.77.0.4"), ("away", "10.77.0.99")])
    plain = report_of("a check without a history", run(["-f", "json", nwd]), (0, 1))
    newer = os.path.join(WORK, "newer.sqlite")
    run([f"--history={newer}", nwd])
    with sqlite3.connect(newer) as database:
        database.execute("PRAGMA user_version = 99")
    database.close()
    damaged = write("damaged.sqlite", b"SQLite format 3\0" + bytes(range(256)) * 16, "wb")
    for what, path, reason in (("a damaged history file", damaged, "damaged"),
                               ("a history of a newer version", newer, "newer")):
        before = digest(path)
        done = run(["-f", "json", f"--history={path}", nwd])
        report = report_of(what, done, (0, 1))
        lines = done.stderr.splitlines()
        if done.returncode != 1 or len(lines) != 1 or path not in lines[0] or \
                reason not in lines[0]:
            fail(f"{what}: status {done.returncode}, standard error {done.stderr!r}")
        elif report is None or plain is None or \
                [h["state"] for h in report["hosts"]] != [h["state"] for h in plain["hosts"]]:
            fail(f"{what}: the results differ from a check without a history")
        elif digest(path) != before or glob.glob(path + "-*"):
            fail(f"{what}: the file was changed, or left files beside it")
        else:
            print(f"ok   {what}: one line ({lines[0]}), the results, the file as it was")
        done = run(["--changes", f"--history={path}", nwd])
        if done.returncode != 2 or len(done.stderr.splitlines()) != 1 or digest(path) != before:
            fail(f"{what}, --changes: status {done.returncode}, {done.stderr!r}")


SLOW = """
import os, sys, time
if os.environ["LANTERIX_STATE"] == "went":
    time.sleep(30)
sys.exit(3)
"""


def check_watch_prints_both_kinds():
    """--watch --history on a terminal's table: a round in which a host goes prints what
    the check found changed and what the history announces, each line marked."""
    what = "--watch with --history, a host going"
    nwd = description("both.nwd", "Both", [("pc", "10.77.0.7")])
    address("add", "10.77.0.7")
    process = subprocess.Popen(
        [PROGRAM, "--quiet", "--watch", "0.3", "--gone-after=1",
         f"--history={os.path.join(WORK, 'both.sqlite')}", nwd],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENVIRONMENT, cwd=WORK)
    stopper = threading.Timer(60, process.kill)
    stopper.start()
    lines = []
    removed = False
    try:
        for line in process.stdout:
            lines.append(line.rstrip("\n"))
            if "; checked " in line and not removed:  # the first round's summary line
                address("del", "10.77.0.7")
                removed = True
            if re.search(r"\bwent\b", line):
                break
    finally:
        stopper.cancel()
        process.send_signal(signal.SIGINT)
        _, errors = process.communicate(timeout=30)
    changed = [n for n, line in enumerate(lines)
               if re.fullmatch(r"\S+  pc  10\.77\.0\.7  changed  alive -> dead", line)]
    went = [n for n, line in enumerate(lines)
            if re.fullmatch(r"\S+  pc  10\.77\.0\.7  went \(missed since \S+\)", line)]
    if len(changed) != 1 or len(went) != 1 or went[0] != changed[0] + 1 or errors:
        fail(f"{what}: {lines}, standard error {errors!r}")
    else:
        print(f"ok   {what}: {lines[changed[0]]!r} and {lines[went[0]]!r}")


def check_commands_never_hold_up_the_rounds():
    what = "--watch with a command that hangs, then one that fails"
    nwd = description("watched.nwd", "Watched", [("pc", "10.77.0.9")])
    slow = write("slow.py", SLOW)
    address("add", "10.77.0.9")
    process = subprocess.Popen(
        [PROGRAM, "--quiet", "-f", "json", "--watch", "0.3", "--gone-after=1",
         f"--history={os.path.join(WORK, 'watched.sqlite')}",
         f"--on-change={sys.executable} {slow}", nwd],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENVIRONMENT, cwd=WORK)
    errors = []
    stopped_at = []

    def read_errors():
        for line in process.stderr:
            errors.append(line)
            if "stopped after 10 s" in line:
                stopped_at.append(time.monotonic())

    threading.Thread(target=read_errors, daemon=True).start()
    stopper = threading.Timer(90, process.kill)
    stopper.start()
    rounds = []

    def next_round():
        line = process.stdout.readline()
        rounds.append((time.monotonic(), json.loads(line) if line else None))
        return rounds[-1][1]

    try:
        next_round()
        address("del", "10.77.0.9")
        while True:
            report = next_round()
            if report is None or report["hosts"][0]["state"] == "dead":
                break
        went_at = rounds[-1][0]
        # The command now sleeps until it is stopped after 10 s: the rounds go on all the
        # same (held up, none would come before it is stopped).
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not stopped_at and next_round():
            pass
        during = [t for t, _ in rounds if t > went_at and (not stopped_at or t < stopped_at[0])]
        if len(during) < 3:
            fail(f"{what}: {len(during)} rounds while the command hung")
        address("add", "10.77.0.9")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not any("ended with status 3" in e for e in errors):
            next_round()
    finally:
        stopper.cancel()
        process.send_signal(signal.SIGINT)
        out, _ = process.communicate(timeout=30)
    hung = [e for e in errors if "stopped after 10 s" in e]
    failed = [e for e in errors if "ended with status 3" in e]
    if len(hung) != 1 or "pc (10.77.0.9) went" not in hung[0]:
        fail(f"{what}: the hanging command was not reported once as stopped: {errors}")
    elif len(failed) != 1 or "pc (10.77.0.9) came" not in failed[0]:
        fail(f"{what}: the failing command was not reported once: {errors}")
    elif len(errors) != 2 or process.returncode != 0:
        fail(f"{what}: status {process.returncode}, standard error {errors}")
    else:
        print(f"ok   {what}: {len(rounds)} rounds went on; said on standard error: "
              f"{[e.strip() for e in errors]}")

    what = "a command that cannot be started"
    nwd = description("missing.nwd", "Missing", [("pc", "10.77.0.8")])
    history = os.path.join(WORK, "missing.sqlite")
    address("add", "10.77.0.8")
    run([f"--history={history}", "--gone-after=1", "--on-change=/nonexistent/notify", nwd])
    address("del", "10.77.0.8")
    done = run([f"--history={history}", "--gone-after=1", "--on-change=/nonexistent/notify", nwd])
    if done.returncode != 1 or done.stderr.count("\n") != 1 or \
            "/nonexistent/notify for pc (10.77.0.8) went cannot be started" not in done.stderr:
        fail(f"{what}: status {done.returncode}, {done.stderr!r}")
    else:
        print(f"ok   {what}: said in one line, the status the check's")


nwd, history, started = check_on_change_and_restarts()
check_reading_back(nwd, history, started)
check_reading_as_a_user_who_may_only_read(nwd, history)
check_refused_files()
check_watch_prints_both_kinds()
check_commands_never_hold_up_the_rounds()
finish()
