"""Runs Debian's prometheus-node-exporter on loopback with only its textfile collector,
pointed at a folder where format_samples writes a Prometheus report with the atomic
writer, and finds the host series in its /metrics; then replaces the report and finds the
new one. Beside the check's report (with its uptime over the last day) an --uptime report
of the same network over a week: the exporter takes both, each uptime series labelled
with its window. The exporter is stopped afterwards.
Usage: run_python.sh textfile_collector.py FORMAT_SAMPLES_PROGRAM"""

import os
import subprocess
import sys
import tempfile

from node_exporter import scrape, textfile_exporter

PROGRAM = sys.argv[1]


def write_report(report, path):
    subprocess.run([PROGRAM, report, "prometheus", path], check=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="lanterix-textfile-") as folder:
        target = os.path.join(folder, "lanterix.prom")
        write_report("awkward", target)
        write_report("uptime-week", os.path.join(folder, "lanterix-week.prom"))
        with textfile_exporter(folder) as url:
            samples = scrape(url)
            router = frozenset({"network": 'Lab "A", 2nd floor\\', "name": "router",
                                "address": "192.168.1.1"}.items())
            if samples.get(("lanterix_host_up", router)) != 1.0:
                failures.append("the router's up series is missing or not 1")
            # Two hosts that share name and address: the first stands for both, since two
            # series with the same labels would fail the whole scrape.
            twins = [samples[key] for key in samples if key[0] == "lanterix_host_up"
                     and ("name", "twin") in key[1]]
            if twins != [1.0]:
                failures.append(f"expected the first twin's up series alone, found {twins}")
            if samples.get(("node_textfile_scrape_error", frozenset())) != 0.0:
                failures.append("the textfile collector reports an error")
            uptime = {dict(key[1])["window"]: value for key, value in samples.items()
                      if key[0] == "lanterix_host_uptime_ratio" and ("name", "router") in key[1]}
            if uptime != {"24h": 1.0, "7d": 0.99}:
                failures.append(f"the router's uptime over a day and a week: {uptime}")

            write_report("empty", target)
            samples = scrape(url)
            if ("lanterix_host_up", router) in samples:
                failures.append("the replaced report's series are still there")
            empty = frozenset({"network": "", "dns_server": ""}.items())
            if samples.get(("lanterix_check_timestamp_seconds", empty)) != 0.0:
                failures.append("the new report's time stamp is missing")
            leftovers = sorted(set(os.listdir(folder)) -
                               {"lanterix.prom", "lanterix-week.prom", "exporter.log"})
            if leftovers:
                failures.append(f"files left in the folder: {leftovers}")
        if failures:
            with open(os.path.join(folder, "exporter.log")) as exporter_log:
                print(exporter_log.read())
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


sys.exit(main())
