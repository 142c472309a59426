"""Many hosts: a check of 1,000 loopback addresses (127.0.x.y, all answering; the lookups
answered by the namespace's DNS server) completes with the default jobs, every host alive.
Under a low open-file limit lanterix-check says how many commands it runs at once and never
runs more; a low soft limit is raised to the hard one. Prints the times; asserts none.
Runs inside a network namespace of its own with its own DNS server (in_netns.sh).
Usage: in_netns.sh run_python.sh check_many_hosts.py LANTERIX_CHECK_PROGRAM"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

from leftovers import TOOL_NAMES, left_behind, namespace_id
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
HERE = namespace_id()
def write_file(folder, count):
    """count hosts 127.0.x.y, the first of them 127.0.0.1, the DNS server."""
    path = os.path.join(folder, f"hosts-{count}.nwd")
    with open(path, "w") as out:
        out.write(f"{count} loopback hosts\nDNS=127.0.0.1\n")
        for k in range(count):
            out.write(f"{'host-' + str(k + 1):<16}{f'127.0.{k // 254}.{k % 254 + 1}':<16}\n")
    return path


def interpreters_of(parent):
    """How many interpreters the process parent runs now. An interpreter's own child is
    called cmd too until it has started its tool, so only children of parent count."""
    count = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue  # ended while we looked
        count += name == "cmd" and int(fields[1]) == parent
    return count


def run_check(what, arguments, hosts, prefix=()):
    """Runs a check, watching how many interpreters run at once; returns (standard error,
    the most interpreters seen at once, the process's open-file limits while it ran)."""
    start = time.monotonic()
    # The report of 1,000 hosts outgrows a pipe that nobody reads while the check runs.
    output = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen([*prefix, PROGRAM, "--format", "json", *arguments],
                               stdout=output, stderr=subprocess.PIPE, text=True)
    most = 0
    limits = ""
    while process.poll() is None:
        most = max(most, interpreters_of(process.pid))
        # The limits of lanterix-check itself (not of prlimit before it), as they end up.
        try:
            with open(f"/proc/{process.pid}/comm") as comm:
                if comm.read().strip() == "lanterix-check":
                    with open(f"/proc/{process.pid}/limits") as text:
                        limits = next(line for line in text if line.startswith("Max open files"))
        except OSError:
            pass
        time.sleep(0.01)
    err = process.stderr.read()
    seconds = time.monotonic() - start
    output.seek(0)
    out = output.read()
    report = json.loads(out) if out else {"hosts": []}
    states = [host["state"] for host in report["hosts"]]
    names = {host["address"]: host["dnsName"] or host["dnsNameMissing"]
             for host in report["hosts"]}
    if process.returncode != 0 or len(states) != hosts or set(states) != {"alive"}:
        fail(f"{what}: status {process.returncode}, {states.count('alive')} of {hosts} alive; "
             f"{err!r}")
    elif names.get("127.0.0.2") != "host2.loop" or names.get("127.0.0.20") != "no name":
        fail(f"{what}: names not as the DNS server gives them: {names.get('127.0.0.2')!r}, "
             f"{names.get('127.0.0.20')!r}")
    else:
        print(f"ok   {what}: all {hosts} alive in {seconds:.1f} s, at most {most} interpreters "
              f"at once")
    if left := left_behind(HERE, TOOL_NAMES):
        fail(f"{what}: processes left behind: {left}")
    return err, most, limits


def main():
    with tempfile.TemporaryDirectory(prefix="lanterix-check-many-") as folder:
        thousand = write_file(folder, 1000)
        err, _, _ = run_check("1,000 hosts, default jobs", [thousand], 1000)
        if err:
            fail(f"1,000 hosts: standard error {err!r}")

        few = write_file(folder, 200)
        err, most, _ = run_check("200 hosts, 64 jobs wished, 256 open files", ["--jobs", "64", few],
                                 200, prefix=("prlimit", "--nofile=256:256"))
        granted = re.fullmatch(r"lanterix-check: warning: running (\d+) commands at once, not 64, "
                               r"within the limit of 256 open files\n", err)
        if not granted or int(granted.group(1)) >= 64:
            fail(f"open-file limit: standard error {err!r}, not the warning")
        elif most > int(granted.group(1)):
            fail(f"open-file limit: {most} interpreters at once, more than {granted.group(1)}")

        err, _, limits = run_check("200 hosts, soft open-file limit 64, hard 4096", [few], 200,
                                   prefix=("prlimit", "--nofile=64:4096"))
        if err or limits.split()[3:5] != ["4096", "4096"]:
            fail(f"soft open-file limit not raised to the hard one: {limits!r}, {err!r}")
    finish()


main()
