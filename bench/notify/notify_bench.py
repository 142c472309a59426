"""The cost of notifications to the checks of lanterix-check --watch (see run.sh).
Usage: notify_bench.py LANTERIX_CHECK_PROGRAM ROUNDS, inside a network namespace."""

import datetime
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "notify"))
from receivers import HttpReceiver, SilentServer  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
ROUNDS = int(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="lanterix-notify-bench-")
HOSTS = [f"10.77.4.{n}" for n in range(1, 6)]


def address(verb, host):
    subprocess.run(["ip", "addr", verb, f"{host}/32", "dev", "lo"], check=True)


def watch(name, notify):
    """ROUNDS rounds of --watch=1; the first host goes and comes every four rounds."""
    nwd = os.path.join(WORK, f"{name}.nwd")
    with open(nwd, "w") as out:
        out.write("Bench\nDNS=127.0.0.1\n" + "".join(f"h{n:<15}{host}\n" for n, host in enumerate(HOSTS)))
    for host in HOSTS:
        address("add", host)
    process = subprocess.Popen([PROGRAM, "--quiet", "--watch=1", "-f", "json", "--gone-after=1",
                                f"--history={WORK}/{name}.sqlite", *notify, nwd],
                               stdout=subprocess.PIPE, text=True)
    reports = []
    present = True
    for line in process.stdout:
        reports.append(json.loads(line))
        if len(reports) % 4 == 0:
            present = not present
            address("add" if present else "del", HOSTS[0])
        if len(reports) >= ROUNDS:
            break
    process.send_signal(signal.SIGTERM)
    process.communicate(timeout=60)
    for host in HOSTS:
        subprocess.run(["ip", "addr", "del", f"{host}/32", "dev", "lo"], capture_output=True)
    durations = [r["durationSeconds"] for r in reports[1:]]
    starts = [datetime.datetime.fromisoformat(r["started"]) for r in reports]
    gaps = [(b - a).total_seconds() for a, b in zip(starts, starts[1:])]
    return statistics.median(durations), max(gaps)


def single_run(name, notify):
    """The wall time of a single check's run (as under a timer) that announces a host gone,
    from start to the program's end: with a channel that never answers it ends once the try
    is given up (10 s) and leaves the message in the outbox."""
    nwd = os.path.join(WORK, f"single-{name}.nwd")
    with open(nwd, "w") as out:
        out.write("Bench\nDNS=127.0.0.1\n" + "".join(f"h{n:<15}{host}\n" for n, host in enumerate(HOSTS)))
    for host in HOSTS:
        address("add", host)
    command = [PROGRAM, "--quiet", "--gone-after=1", f"--history={WORK}/single-{name}.sqlite", *notify, nwd]
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    address("del", HOSTS[0])
    began = time.monotonic()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    took = time.monotonic() - began
    for host in HOSTS[1:]:
        address("del", host)
    return took


def main():
    http = HttpReceiver()
    silent = SilentServer()
    good = os.path.join(WORK, "good.notify")
    with open(good, "w") as out:
        out.write(f"http://127.0.0.1:{http.port}/hook\ngather=0\n")
    never = os.path.join(WORK, "never.notify")
    with open(never, "w") as out:
        out.write(f"http://127.0.0.1:{silent.port}/never\ngather=0\n")
    runs = [("without notifications", []),
            ("a channel that answers", ["--notify-file=" + good]),
            ("a channel that never answers", ["--notify-file=" + never])]
    figures = {}
    print(f"{ROUNDS} rounds of --watch=1 each, 5 hosts, one going and coming every 4 rounds")
    for name, notify in runs:
        began = time.monotonic()
        figures[name] = watch(name.split()[1], notify)
        median, gap = figures[name]
        print(f"  {name:<30} a check {median * 1000:7.1f} ms (median), rounds at most "
              f"{gap:.3f} s apart ({time.monotonic() - began:.0f} s in all)")
    print(f"  messages the answering channel got: {len(http.requests)}")
    base = figures["without notifications"][0]
    never_answers = figures["a channel that never answers"][0]
    ratio = never_answers / base
    print(f"goal: a check with a channel that never answers within 5 % of one without: "
          f"{ratio:.3f} times ({'met' if ratio <= 1.05 else 'missed'})")
    quiet = single_run("without", [])
    hung = single_run("never", ["--notify-file=" + never])
    print(f"a single check's run announcing a host gone, start to end: without notifications "
          f"{quiet:.2f} s, with a channel that never answers {hung:.2f} s (its try bounded by "
          f"10 s; the message waits in the outbox for the next run)")
    http.close()
    silent.close()


main()
