"""lanterix-check and hosts that answer late or lose replies, as Wi-Fi devices in power save
do (the lab's Wi-Fi-like hosts: replies 100 ms to 1.5 s late, 10 % to 70 % lost, one asleep
until the second request): in every run every one of them is present, and no address that
nobody holds is. Prints each run's figures. Needs root (exits 77, skipped, without it).
Usage: run_python.sh check_wifi.py LANTERIX_CHECK_PROGRAM [RUNS]"""

import json
import os
import subprocess
import sys
import tempfile
import time

from labrun import lab_down, lab_up, skip_without_lab, write_file
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
skip_without_lab()
# Longer than the dozing host's quiet time, so that it sleeps at the start of every run.
PAUSE = 2.2


def main():
    facts = lab_up("wifi", "wifi")
    folder = tempfile.mkdtemp(prefix="lanterix-wifi-")
    try:
        run(facts, folder)
    finally:
        lab_down(facts)
        subprocess.run(["rm", "-rf", folder], check=False)
    finish()


def run(facts, folder):
    wifi = facts["LAB_WIFI_IPS"].split()
    empty = facts["LAB_SILENT_IPS"].split()
    hosts = [{"name": f"h{n}", "address": address, "description": ""}
             for n, address in enumerate(wifi + empty, 1)]
    path = write_file(folder, "wifi.nwd", "Wi-Fi", facts["LAB_DNS_IP"], hosts)
    command = ["ip", "netns", "exec", facts["LAB_CLIENT_NS"], PROGRAM, "--format", "json", path]
    print(f"profiles (delay ms/loss %/dozes): {facts['LAB_WIFI_PROFILES']}")
    for number in range(1, RUNS + 1):
        time.sleep(PAUSE)
        done = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=60)
        report = json.loads(done.stdout)
        present = {host["address"] for host in report["hosts"] if host["present"]}
        missed = [address for address in wifi if address not in present]
        wrong = [address for address in empty if address in present]
        print(f"run {number}: {len(wifi) - len(missed)} of {len(wifi)} Wi-Fi-like hosts present, "
              f"{len(wrong)} of {len(empty)} empty addresses present, "
              f"{report['durationSeconds']:.2f} s")
        if missed:
            fail(f"run {number}: not present: {missed}")
        if wrong:
            fail(f"run {number}: empty addresses present: {wrong}")


main()
