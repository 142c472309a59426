"""lanterix-check --uptime over a known history (history_sample writes it): the figures in
every format, read back with real parsers (csv, json, prometheus_client), and what it
refuses. No check runs, so no root and no network are needed.
Usage: run_python.sh check_uptime.py LANTERIX_CHECK_PROGRAM HISTORY_SAMPLE_PROGRAM"""

import csv
import io
import json
import os
import subprocess
import sys
import tempfile

from prometheus_client.parser import text_string_to_metric_families

PROGRAM, SAMPLE = sys.argv[1], sys.argv[2]
DAY = ["--since=2024-05-01T00:00Z", "--until=2024-05-02T00:00Z"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


# Checked on May 1: 00:00 to 09:55:10 and 12:00 to 23:55:10 (the last checks' ends).
CHECKED = 9 * 3600 + 55 * 60 + 10 + 11 * 3600 + 55 * 60 + 10
EXPECTED = {
    "192.168.1.1": (100 * (CHECKED - 45 * 60) / CHECKED, CHECKED, 1, 45 * 60),
    "192.168.1.2": (100.0, CHECKED, 0, 0),
    "192.168.1.3": (100.0, 5 * 3600 + 55 * 60 + 10, 0, 0),
    "192.168.1.4": (None, 0, 0, 0),
}


def close(a, b):
    return a is None and b is None or a is not None and b is not None and abs(a - b) < 0.0001


with tempfile.TemporaryDirectory() as work:
    nwd = os.path.join(work, "office.nwd")
    with open(nwd, "w") as f:
        f.write("Office\nDNS=192.168.1.1\n")
        for name, address in [("router", "1"), ("server", "2"), ("laptop", "3"), ("phone", "4")]:
            f.write(f"{name:16}192.168.1.{address}\n")
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"), TZ="UTC0")

    def run(*arguments):
        return subprocess.run([PROGRAM, *arguments], env=env, capture_output=True, text=True)

    missing = run("--uptime", nwd)
    check(missing.returncode == 2 and "no history in" in missing.stderr
          and not os.path.exists(os.path.join(work, "state")),
          f"without a history: status {missing.returncode}, {missing.stderr!r}, none made")

    history = os.path.join(work, "state", "lanterix", "history.sqlite")
    subprocess.run([SAMPLE, history, nwd], check=True)

    # The history named with --history, as the default one.
    moved = os.path.join(work, "elsewhere.sqlite")
    os.rename(history, moved)
    table = run("--uptime", "--history=" + moved, *DAY, nwd)
    os.rename(moved, history)
    check(table.returncode == 0 and "96.56 %" in table.stdout and "45 min" in table.stdout,
          f"table: status {table.returncode}, {table.stdout!r}")

    rows = list(csv.DictReader(io.StringIO(run("--uptime", "-fcsv", *DAY, nwd).stdout)))
    got = {r["address"]: (float(r["uptime_percent"]) if r["uptime_percent"] else None,
                          int(r["checked_seconds"]), int(r["outages"]),
                          int(r["longest_outage_seconds"])) for r in rows}
    for address, (percent, checked, outages, longest) in EXPECTED.items():
        g = got.get(address)
        check(g is not None and close(g[0], percent) and g[1:] == (checked, outages, longest),
              f"CSV {address}: {g}, not {(percent, checked, outages, longest)}")
    check(rows and rows[0]["since"] == "2024-05-01T00:00:00.000+00:00", f"CSV since: {rows[:1]}")

    document = json.loads(run("--uptime", "--format=json", *DAY, nwd).stdout)
    for host in document["hosts"]:
        percent, checked, outages, longest = EXPECTED[host["address"]]
        check(close(host["uptimePercent"], percent) and host["checkedSeconds"] == checked
              and host["outages"] == outages and host["longestOutageSeconds"] == longest,
              f"JSON {host}")
    check([h["row"] for h in document["hosts"]] == [1, 2, 3, 4], "JSON rows in file order")

    ratios = {}
    for family in text_string_to_metric_families(
            run("--uptime", "-fprometheus", *DAY, nwd).stdout):
        for sample in family.samples:
            if sample.name == "lanterix_host_uptime_ratio":
                ratios[sample.labels["address"]] = sample.value
    check(ratios.keys() == {"192.168.1.1", "192.168.1.2", "192.168.1.3"}
          and abs(ratios["192.168.1.1"] * 100 - EXPECTED["192.168.1.1"][0]) < 1e-9,
          f"Prometheus ratios: {ratios}")

    # The default is the last 24 hours, long after the sample's checks: nothing checked.
    recent = json.loads(run("--uptime", "-fjson", nwd).stdout)
    check(all(h["uptimePercent"] is None for h in recent["hosts"]), f"last 24 h: {recent}")

    output = os.path.join(work, "uptime.csv")
    written = run("--uptime", "-fcsv", "-o", output, *DAY, nwd)
    check(written.returncode == 0 and written.stdout == "" and open(output).read().count("\n") == 5,
          "--output holds the CSV report")

    backwards = run("--uptime", "--since=2024-05-02", "--until=2024-05-01", nwd)
    check(backwards.returncode == 2 and "--since must come before --until" in backwards.stderr,
          f"since after until: {backwards.returncode} {backwards.stderr!r}")
    for arguments, text in [(["--until=1d", nwd], "--until goes with --uptime"),
                            (["--uptime", "--since=soon", nwd], "--since takes a time"),
                            (["--uptime", "-w", "5", nwd], "--uptime runs no check"),
                            (["--uptime", "127.0.0.1"], "--uptime needs a description file")]:
        refused = run(*arguments)
        check(refused.returncode == 2 and text in refused.stderr,
              f"{arguments}: {refused.returncode} {refused.stderr!r}")

for failure in failures:
    print("FAIL", failure)
print("check_uptime:", "failed" if failures else "passed")
sys.exit(1 if failures else 0)
