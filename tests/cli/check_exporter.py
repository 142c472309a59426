"""lanterix-check --format prometheus --output into the folder of node_exporter's textfile
collector, as the contrib/ units run it: Debian's prometheus-node-exporter on loopback
finds the series of every host of examples/loopback.nwd in its /metrics, and after a second
check the new report, with nothing else left in the folder. Runs inside a network
namespace of its own with its own DNS server (in_netns.sh).
Usage: in_netns.sh run_python.sh check_exporter.py LANTERIX_CHECK_PROGRAM"""

import os
import subprocess
import sys
import tempfile

from node_exporter import scrape, textfile_exporter
from verdict import fail, failed, finish

PROGRAM = os.path.abspath(sys.argv[1])
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                       "loopback.nwd")
NETWORK = "Loopback network of this computer"
# The hosts of examples/loopback.nwd and the names the namespace's DNS server gives them.
HOSTS = [("1", "localhost", "127.0.0.1", "host1.loop"),
         ("2", "loop-2", "127.0.0.2", "host2.loop"),
         ("3", "loop-3", "127.0.0.3", "host3.loop")]
def check(target):
    done = subprocess.run([PROGRAM, "--quiet", "--format", "prometheus", "--output", target,
                           EXAMPLE], capture_output=True, text=True, timeout=120)
    if done.returncode != 0 or done.stdout or done.stderr:
        fail(f"check: status {done.returncode}, output {done.stdout!r}, {done.stderr!r}")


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
            for row, name, address, dns_name in HOSTS:
                host = dict(network=NETWORK, row=row, name=name, address=address)
                if samples.get(("lanterix_host_up", labels(**host))) != 1.0:
                    fail(f"{name}: lanterix_host_up is missing or not 1")
                info = [key for key in samples if key[0] == "lanterix_host_info"
                        and ("address", address) in key[1]]
                if len(info) != 1 or ("dns_name", dns_name) not in info[0][1]:
                    fail(f"{name}: lanterix_host_info {info} lacks dns_name {dns_name}")
            if samples.get(("node_textfile_scrape_error", frozenset())) != 0.0:
                fail("the textfile collector reports an error")
            first = check_timestamp(samples)

            check(target)  # replaces the report while the exporter reads the folder
            second = check_timestamp(scrape(url))
            if first is None or second is None or second <= first:
                fail(f"the second report's time stamp {second} does not follow {first}")
        leftovers = sorted(set(os.listdir(folder)) - {"lanterix-loopback.prom", "exporter.log"})
        if leftovers:
            fail(f"files left in the folder: {leftovers}")
        if failed():
            with open(os.path.join(folder, "exporter.log")) as log:
                print(log.read())
    if not failed():
        print("ok   node_exporter shows every host of both reports")
    finish()


main()
