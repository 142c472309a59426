"""lanterix-check as scripts use it, read back with Python's json and csv: addresses on
the command line or standard input (named by their addresses, DNS names only with --dns),
a description file on standard input, notes on empty columns (one line on standard error,
said once under --watch, and in the JSON), times with their UTC offset, and --watch as one
stream: JSON Lines, one CSV header, the table once and a summary line for each round.
Runs inside a network namespace of its own with its own DNS server (in_netns.sh), which
names 127.0.0.1 to 127.0.0.9; nothing answers at 198.18.50.9 there (no route).
Usage: in_netns.sh run_python.sh check_streams.py LANTERIX_CHECK_PROGRAM"""

import csv
import datetime
import io
import json
import os
import re
import signal
import subprocess
import sys
import threading

from verdict import fail, finish, report_of

PROGRAM = os.path.abspath(sys.argv[1])
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                       "loopback.nwd")
ENVIRONMENT = dict(os.environ, TZ="CET-1CEST,M3.5.0,M10.5.0/3")
NO_DNS_SERVER = "DNS names not read: no DNS server was named"
SUMMARY = re.compile(r"^\d+ alive; checked \d\d:\d\d:\d\d in \d+\.\d s$")


def run(arguments, stdin=None):
    return subprocess.run([PROGRAM, "--quiet", *arguments], input=stdin, capture_output=True,
                          text=True, timeout=120, env=ENVIRONMENT)


def check_started(what, text):
    """An ISO 8601 time with the zone's UTC offset, close to now."""
    started = datetime.datetime.fromisoformat(text)
    now = datetime.datetime.now(datetime.timezone.utc)
    if started.utcoffset() not in (datetime.timedelta(hours=1), datetime.timedelta(hours=2)):
        fail(f"{what}: started {text} lacks the zone's offset")
    elif abs((now - started).total_seconds()) > 120:
        fail(f"{what}: started {text} is not now")


def check_addresses():
    what = "addresses without --dns"
    done = run(["-f", "json", "127.0.0.1", "127.0.0.2"])
    report = report_of(what, done)
    if report is not None:
        hosts = [(h["name"], h["address"], h["state"], h["dnsName"], h["dnsNameMissing"])
                 for h in report["hosts"]]
        expected = [("127.0.0.1", "127.0.0.1", "alive", None, "not read"),
                    ("127.0.0.2", "127.0.0.2", "alive", None, "not read")]
        if hosts != expected or report["dnsServer"] is not None:
            fail(f"{what}: hosts {hosts}, DNS server {report['dnsServer']!r}")
        elif report["notes"] != [NO_DNS_SERVER]:
            fail(f"{what}: notes {report['notes']}")
        elif done.stderr != f"lanterix-check: {NO_DNS_SERVER}\n":
            fail(f"{what}: standard error {done.stderr!r}")
        else:
            print(f"ok   {what}: named by their addresses, no names read, and said why")
        check_started(what, report["started"])

    what = "addresses with --dns"
    done = run(["-f", "json", "--dns=127.0.0.1", "127.0.0.2", "127.0.0.3"])
    report = report_of(what, done)
    if report is not None:
        hosts = [(h["name"], h["address"], h["dnsName"]) for h in report["hosts"]]
        expected = [("127.0.0.2", "127.0.0.2", "host2.loop"),
                    ("127.0.0.3", "127.0.0.3", "host3.loop"),
                    ("127.0.0.1", "127.0.0.1", "host1.loop")]  # the DNS server, added last
        if hosts != expected or report["notes"] or done.stderr:
            fail(f"{what}: hosts {hosts}, notes {report['notes']}, {done.stderr!r}")
        else:
            print(f"ok   {what}: names read, the DNS server checked last")


def check_standard_input():
    what = "addresses on standard input"
    done = run(["-f", "csv", "--dns", "127.0.0.1", "-"],
               stdin="# two hosts\n127.0.0.2\n\n127.0.0.4\n")
    rows = list(csv.DictReader(io.StringIO(done.stdout, newline="")))
    got = [(row["name"], row["dns_name"]) for row in rows]
    if done.returncode != 0 or got != [("127.0.0.2", "host2.loop"), ("127.0.0.4", "host4.loop"),
                                       ("127.0.0.1", "host1.loop")]:
        fail(f"{what}: status {done.returncode}, rows {got}, {done.stderr!r}")
    else:
        print(f"ok   {what}: one a line, comments and empty lines skipped")

    what = "a description file on standard input"
    with open(EXAMPLE) as example:
        report = report_of(what, run(["-f", "json", "-"], stdin=example.read()))
    if report is not None:
        names = [h["name"] for h in report["hosts"]]
        if report["title"] != "Loopback network of this computer" or \
                names != ["localhost", "loop-2", "loop-3"]:
            fail(f"{what}: title {report['title']!r}, names {names}")
        else:
            print(f"ok   {what}: read as from the file")


def check_silent_dns_server():
    what = "a DNS server that does not answer"
    done = run(["-f", "json", "--dns", "198.18.50.9", "127.0.0.1"])
    report = report_of(what, done, (1,))
    note = "DNS names not read: the DNS server 198.18.50.9 did not answer"
    if report is None:
        return
    if report["notes"] != [note] or done.stderr != f"lanterix-check: {note}\n":
        fail(f"{what}: notes {report['notes']}, standard error {done.stderr!r}")
    elif any(h["dnsName"] is not None or h["dnsNameMissing"] != "not read"
             for h in report["hosts"]):
        fail(f"{what}: hosts {report['hosts']}")
    else:
        print(f"ok   {what}: said once on standard error and in the notes")


def watch(arguments, wanted_lines):
    """Runs --watch until it printed wanted_lines lines, then SIGINT; returns the lines,
    the standard error and the status."""
    process = subprocess.Popen([PROGRAM, "--quiet", "--watch", "0.2", *arguments],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=ENVIRONMENT)
    stopper = threading.Timer(60, process.kill)  # a stream that stalls fails, not hangs
    stopper.start()
    lines = []
    try:
        while len(lines) < wanted_lines:
            line = process.stdout.readline()
            if not line:
                break
            lines.append(line)
    finally:
        stopper.cancel()
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=30)
    return lines + out.splitlines(keepends=True), err, process.returncode


def check_watch_streams():
    what = "--watch, JSON Lines"
    lines, err, status = watch(["-f", "json", "127.0.0.1"], 3)
    try:
        reports = [json.loads(line) for line in lines]
    except json.JSONDecodeError as error:
        fail(f"{what}: a line is no JSON object ({error}): {lines[:3]}")
        reports = []
    starts = [datetime.datetime.fromisoformat(r["started"]) for r in reports]
    if status != 0 or len(reports) < 3 or starts != sorted(set(starts)):
        fail(f"{what}: status {status}, {len(reports)} objects, started {starts}")
    elif err != f"lanterix-check: {NO_DNS_SERVER}\n":
        fail(f"{what}: the note is not said once: {err!r}")
    else:
        print(f"ok   {what}: {len(reports)} objects, one a line, the note said once")

    what = "--watch, CSV"
    lines, err, status = watch(["-f", "csv", "--dns", "127.0.0.1", "127.0.0.2"], 7)
    rows = list(csv.reader(io.StringIO("".join(lines), newline="")))
    header = rows[0] if rows else []
    started = [row[header.index("started")] for row in rows[1:]] if "started" in header else []
    if status != 0 or rows.count(header) != 1 or len(rows) < 7:
        fail(f"{what}: status {status}, rows {rows}")
    elif len(set(started)) < 3 or started != sorted(started):
        fail(f"{what}: the rounds' times {started}")
    else:
        print(f"ok   {what}: the header once, {len(rows) - 1} rows of {len(set(started))} rounds")

    what = "--watch, table"
    lines, err, status = watch(["--dns", "127.0.0.1", "127.0.0.2"], 9)
    text = [line.rstrip("\n") for line in lines]
    summaries = [line for line in text if SUMMARY.match(line)]
    header_rows = [line for line in text if line.lstrip().startswith("#")]
    if status != 0 or len(header_rows) != 1 or len(summaries) < 3:
        fail(f"{what}: status {status}, output {text}")
    else:
        print(f"ok   {what}: the table once, a summary line for each of {len(summaries)} rounds")


check_addresses()
check_standard_input()
check_silent_dns_server()
check_watch_streams()
finish()
