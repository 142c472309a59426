"""lanterix-check --format prometheus --output into the folder of node_exporter's textfile
collector, as the contrib/ units run it: Debian's prometheus-node-exporter on loopback
finds the series of every host of examples/loopback.nwd in its /metrics, and after a second
check the new report, with nothing else left in the folder. The file with a line added and
its hosts in another order gives every host the same series. Runs inside a network
namespace of its own with its own DNS server (in_netns.sh).
Usage: in_netns.sh run_python.sh check_exporter.py LANTERIX_CHECK_PROGRAM"""

import os
import subprocess
import sys
import tempfile

from prometheus_client.parser import text_string_to_metric_families

from node_exporter import scrape, textfile_exporter
from verdict import fail, failed, finish

PROGRAM = os.path.abspath(sys.argv[1])
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                       "loopback.nwd")
NETWORK = "Loopback network of this computer"
# The hosts of examples/loopback.nwd and the names the namespace's DNS server gives them.
HOSTS = [("localhost", "127.0.0.1", "host1.loop"),
         ("loop-2", "127.0.0.2", "host2.loop"),
         ("loop-3", "127.0.0.3", "host3.loop")]


def check(target, description=EXAMPLE):
    done = subprocess.run([PROGRAM, "--quiet", "--format", "prometheus", "--output", target,
                           description], capture_output=True, text=True, timeout=120)
    if done.returncode != 0 or done.stdout or done.stderr:
        fail(f"check: status {done.returncode}, output {done.stdout!r}, {done.stderr!r}")


def host_series(path):
    """{(name, labels): value} of the hosts' series in a report."""
    with open(path) as report:
        families = text_string_to_metric_families(report.read())
        return {(sample.name, frozenset(sample.labels.items())): sample.value
                for family in families for sample in family.samples
                if sample.name.startswith("lanterix_host_")}


def check_reordered(folder):
    """A line added at the top and the hosts in reverse order: the same series, and new
    ones for the added host alone."""
    with open(EXAMPLE) as example:
        lines = example.read().splitlines()
    head, hosts = lines[:2], [line for line in lines[2:] if line.strip()]
    reordered = os.path.join(folder, "reordered.nwd")
    with open(reordered, "w") as out:
        added = f"{'loop-9':<16}{'127.0.0.9':<16}added"
        out.write("\n".join(head + [added] + hosts[::-1]) + "\n")
    check(os.path.join(folder, "before.prom"))
    check(os.path.join(folder, "after.prom"), reordered)
    before = host_series(os.path.join(folder, "before.prom"))
    after = host_series(os.path.join(folder, "after.prom"))
    # Round-trip times are measured anew by every check: their series must stay, their
    # values may differ.
    changed = sorted((key for key in before
                      if key not in after or
                      (after[key] != before[key] and key[0] != "lanterix_host_rtt_seconds")),
                     key=repr)
    new = {dict(labels)["address"] for _, labels in set(after) - set(before)}
    if changed or new != {"127.0.0.9"}:
        fail(f"reordered file: series changed {changed}, new series for {new}")
    else:
        print(f"ok   reordered file: the same {len(before)} host series, new ones for the "
              "added host alone")


def labels(**pairs):
    return frozenset(pairs.items())


def check_timestamp(samples):
    return samples.get(("lanterix_check_timestamp_seconds",
                        labels(network=NETWORK, dns_server="127.0.0.1")))


def main():
    with tempfile.TemporaryDirectory(prefix="lanterix-check-exporter-") as folder:
        target = os.path.join(folder, "lanterix-loopback.prom")
        check(target)
        with textfile_exporter(folder) as url:
            samples = scrape(url)
            for name, address, dns_name in HOSTS:
                host = dict(network=NETWORK, name=name, address=address)
                if samples.get(("lanterix_host_up", labels(**host))) != 1.0:
                    fail(f"{name}: lanterix_host_up is missing or not 1")
                if samples.get(("lanterix_host_dns_name_info",
                                labels(**host, dns_name=dns_name))) != 1.0:
                    fail(f"{name}: lanterix_host_dns_name_info lacks dns_name {dns_name}")
            if samples.get(("node_textfile_scrape_error", frozenset())) != 0.0:
                fail("the textfile collector reports an error")
            first = check_timestamp(samples)

            check(target)  # replaces the report while the exporter reads the folder
            second = check_timestamp(scrape(url))
            if first is None or second is None or second <= first:
                fail(f"the second report's time stamp {second} does not follow {first}")
        leftovers = sorted(set(os.listdir(folder)) - {"lanterix-loopback.prom", "exporter.log"})
        check_reordered(folder)
        if leftovers:
            fail(f"files left in the folder: {leftovers}")
        if failed():
            with open(os.path.join(folder, "exporter.log")) as log:
                print(log.read())
    if not failed():
        print("ok   node_exporter shows every host of both reports")
    finish()


main()
