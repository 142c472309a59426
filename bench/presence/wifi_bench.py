"""The figures of bench/presence/run.sh: lanterix-check and nmap -sn, run after run, on the
lab's Wi-Fi-like hosts and three empty addresses.
Usage: wifi_bench.py LANTERIX_CHECK_PROGRAM RUNS"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "cli"))
from labrun import lab_down, lab_up, write_file  # noqa: E402

PROGRAM, RUNS = os.path.abspath(sys.argv[1]), int(sys.argv[2])
# Longer than the dozing host's quiet time, so that it sleeps at the start of every run.
PAUSE = 2.2


def lanterix_check(facts, path):
    """The addresses present, and the seconds the check took."""
    done = subprocess.run(["ip", "netns", "exec", facts["LAB_CLIENT_NS"], PROGRAM, "--quiet",
                           "--format", "json", path], capture_output=True, text=True, timeout=60)
    report = json.loads(done.stdout)
    return {h["address"] for h in report["hosts"] if h["present"]}, report["durationSeconds"]


def nmap(facts, addresses):
    start = time.monotonic()
    done = subprocess.run(["ip", "netns", "exec", facts["LAB_CLIENT_NS"], "nmap", "-sn", "-n",
                           *addresses], capture_output=True, text=True, timeout=60)
    seconds = time.monotonic() - start
    return set(re.findall(r"Nmap scan report for (\S+)", done.stdout)), seconds


def main():
    facts = lab_up("wfb", "wifi")
    folder = tempfile.mkdtemp(prefix="lanterix-wifi-bench-")
    try:
        wifi = facts["LAB_WIFI_IPS"].split()
        empty = facts["LAB_SILENT_IPS"].split()
        hosts = [{"name": f"h{n}", "address": a, "description": ""}
                 for n, a in enumerate(wifi + empty, 1)]
        path = write_file(folder, "wifi.nwd", "Wi-Fi", facts["LAB_DNS_IP"], hosts)
        print(f"Wi-Fi-like hosts {' '.join(wifi)}")
        print(f"  profiles (delay ms/loss %/dozes) {facts['LAB_WIFI_PROFILES']}")
        print(f"empty addresses {' '.join(empty)}")
        tools = {"lanterix-check": lambda: lanterix_check(facts, path),
                 "nmap -sn": lambda: nmap(facts, wifi + empty)}
        totals = {name: [] for name in tools}
        for run in range(1, RUNS + 1):
            line = f"run {run:2d}:"
            for name, tool in tools.items():
                time.sleep(PAUSE)
                present, seconds = tool()
                found = sum(a in present for a in wifi)
                wrong = sum(a in present for a in empty)
                totals[name].append((found, wrong, seconds))
                line += f"  {name} {found}/{len(wifi)} present, {wrong} empty, {seconds:.2f} s;"
            print(line.rstrip(";"))
        for name, results in totals.items():
            per_run = sum(r[0] for r in results) / len(results)
            whole = sum(r[0] == len(wifi) for r in results)
            wrong = sum(r[1] for r in results)
            seconds = sorted(r[2] for r in results)[len(results) // 2]
            print(f"{name:15s} {per_run:.2f} of {len(wifi)} per run, all {len(wifi)} in {whole} of "
                  f"{len(results)} runs, empty addresses present {wrong} times, median {seconds:.2f} s")
        print(f"goal: all {len(wifi)} present in every run, no empty address ever present")
    finally:
        lab_down(facts)
        subprocess.run(["rm", "-rf", folder], check=False)


main()
