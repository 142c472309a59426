"""How well hosts answer, in the lab: a host whose replies a user-space echo responder
sends late by a known time (its kernel's echo is off) is reported within 10 % of that
delay in every format (JSON, CSV, Prometheus parsed with prometheus_client, the table:
its fastest and its average reply; the slowest may come later on a loaded machine, never
earlier);
a host dropping a known share of requests at random shows that share of loss over ten
checks within the binomial 95 % spread; and with --history a host that answers one
request of every four in a fixed pattern gives exactly one "unsteady" change, and one
"steady" when it answers all again. Needs root (exits 77, skipped, without it).
Usage: run_python.sh check_quality.py LANTERIX_CHECK_PROGRAM"""

import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile

from prometheus_client.parser import text_string_to_metric_families

from labrun import lab_down, lab_up, skip_without_lab, write_file
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
RESPONDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab",
                         "echo_responder.py")
DELAY_MS = 300
DROP_PERCENT = 30
skip_without_lab()


def main():
    facts = lab_up("quality")
    folder = tempfile.mkdtemp(prefix="lanterix-quality-")
    control = os.path.join(folder, "control")
    set_control(control, DELAY_MS, "1")
    responder = subprocess.Popen(["ip", "netns", "exec", facts["LAB_QUIET_NS"], "python3",
                                  RESPONDER, control])
    try:
        hosts = [{"name": "slow", "address": facts["LAB_QUIET_IP"], "description": ""}]
        nwd = write_file(folder, "quality.nwd", "Quality", facts["LAB_DNS_IP"], hosts)
        command = ["ip", "netns", "exec", facts["LAB_CLIENT_NS"], PROGRAM]
        check_delay(command, nwd, facts["LAB_QUIET_IP"])
        check_random_loss(command, nwd, control)
        check_steadiness(command, nwd, control, os.path.join(folder, "history.sqlite"))
    finally:
        responder.terminate()
        responder.wait(timeout=10)
        lab_down(facts)
        subprocess.run(["rm", "-rf", folder], check=False)
    finish()


def set_control(path, delay_ms, pattern):
    with open(path + ".new", "w") as out:
        out.write(f"{delay_ms} {pattern}\n")
    os.replace(path + ".new", path)


def run(command, *arguments):
    done = subprocess.run([*command, *arguments], capture_output=True, text=True, timeout=120)
    if done.returncode not in (0, 1):
        fail(f"{arguments}: status {done.returncode}: {done.stderr!r}")
    return done.stdout


def within(figures):
    """Whether a check's (minimum, average, maximum) in ms tell the delay: the minimum and
    the average within 10 %, the maximum not earlier."""
    if figures is None or None in figures:
        return False
    minimum, average, maximum = figures
    return (abs(minimum - DELAY_MS) <= DELAY_MS * 0.1 and
            abs(average - DELAY_MS) <= DELAY_MS * 0.1 and maximum >= DELAY_MS * 0.9)


def number(text):
    return float(text) if text not in (None, "") and text.replace(".", "", 1).isdigit() else None


def from_json(command, nwd, address):
    host = json.loads(run(command, "-f", "json", nwd))["hosts"][0]
    return host["rttMinMs"], host["rttAvgMs"], host["rttMaxMs"]


def from_csv(command, nwd, address):
    row = next(csv.DictReader(io.StringIO(run(command, "-f", "csv", nwd))))
    return tuple(number(row[key]) for key in ("rtt_min_ms", "rtt_avg_ms", "rtt_max_ms"))


def from_prometheus(command, nwd, address):
    samples = {}
    for family in text_string_to_metric_families(run(command, "-f", "prometheus", nwd)):
        for sample in family.samples:
            if sample.name == "lanterix_host_rtt_seconds" and sample.labels["address"] == address:
                samples[sample.labels["type"]] = sample.value * 1000
    return tuple(samples.get(kind) for kind in ("min", "avg", "max"))


def from_table(command, nwd, address):
    table = run(command, nwd).splitlines()
    header = next(line for line in table if "Min/avg/max ms" in line)
    row = next(line for line in table if address in line)
    times = row[header.index("Min/avg/max ms"):].split()[0].split("/")
    return tuple(number(text) for text in times) if len(times) == 3 else None


def check_delay(command, nwd, address):
    # The responder has started when a check gets its replies.
    for _ in range(10):
        if json.loads(run(command, "-f", "json", nwd))["hosts"][0]["received"]:
            break
    # On a loaded machine a reply may come later than the responder sent it, never
    # earlier: a check whose figures are off is tried again, twice at the most.
    shown, bad = [], False
    for name, read in (("JSON", from_json), ("CSV", from_csv),
                       ("Prometheus", from_prometheus), ("table", from_table)):
        tries = [read(command, nwd, address)]
        while not within(tries[-1]) and len(tries) < 3:
            tries.append(read(command, nwd, address))
        if not within(tries[-1]):
            fail(f"{name}: min/avg/max {tries} ms, not within 10 % of {DELAY_MS} ms")
            bad = True
        shown.append(f"{name} {'/'.join(str(t) for t in tries[-1] or ())}")
    if not bad:
        print(f"ok   replies {DELAY_MS} ms late: minimum and average within 10 % in every format "
              f"(min/avg/max ms: {', '.join(shown)})")


def binomial_95(trials, share):
    """The smallest and largest counts outside of which lies at most 2.5 % on each side."""
    pmf = [math.comb(trials, k) * share ** k * (1 - share) ** (trials - k)
           for k in range(trials + 1)]
    low, total = 0, 0.0
    while total + pmf[low] <= 0.025:
        total += pmf[low]
        low += 1
    high, total = trials, 0.0
    while total + pmf[high] <= 0.025:
        total += pmf[high]
        high -= 1
    return low, high


def check_random_loss(command, nwd, control):
    set_control(control, 0, f"r{DROP_PERCENT}")
    sent = lost = 0
    for _ in range(10):
        host = json.loads(run(command, "-f", "json", nwd))["hosts"][0]
        sent += host["sent"] or 0
        lost += (host["sent"] or 0) - (host["received"] or 0)
    low, high = binomial_95(40, DROP_PERCENT / 100)
    if sent != 40 or not low <= lost <= high:
        fail(f"random loss: {lost} of {sent} lost, expected {low} to {high} of 40")
    else:
        print(f"ok   {DROP_PERCENT} % dropped at random: {lost} of 40 requests lost over ten "
              f"checks (binomial 95 %: {low} to {high})")


def check_steadiness(command, nwd, control, history):
    set_control(control, 0, "1000")  # one request of every four answered: 75 % lost
    for _ in range(5):
        run(command, "--history=" + history, "--gone-after=3", "-q", nwd)
    set_control(control, 0, "1")
    for _ in range(2):
        run(command, "--history=" + history, "--gone-after=3", "-q", nwd)
    changes = json.loads(run(command, "--changes", "-f", "json", "--history=" + history, nwd))
    kinds = [c["change"] for c in changes["changes"] if c["change"] in ("unsteady", "steady")]
    if kinds != ["unsteady", "steady"]:
        fail(f"fixed pattern: changes {kinds}, expected one unsteady, then one steady")
    else:
        print("ok   one request of four answered: one unsteady change at the third check, one "
              "steady when it answers all again")


main()
