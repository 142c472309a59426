"""The network lab of tests/lab/lab.sh for the test scripts: building it, removing it, and
description files of its hosts."""

import os
import shlex
import shutil
import subprocess
import sys

LAB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab", "lab.sh")


def skip_without_lab():
    """Exits with 77 (skipped) unless the lab can be built: root and dnsmasq."""
    has_dnsmasq = shutil.which("dnsmasq") is not None or os.path.exists("/usr/sbin/dnsmasq")
    if os.geteuid() != 0 or not has_dnsmasq:
        print("skipped: the network lab needs root and dnsmasq")
        sys.exit(77)


def lab_up(prefix, *options):
    """Builds a lab; its facts (LAB_NAME, LAB_CLIENT_NS, ...) as a dictionary."""
    output = subprocess.run([LAB, "up", prefix, *options], check=True, capture_output=True,
                            text=True).stdout
    facts = {}
    for line in output.splitlines():
        key, _, value = shlex.split(line)[0].partition("=")
        facts[key] = value
    return facts


def lab_down(facts):
    subprocess.run([LAB, "down", facts["LAB_NAME"]], check=False)


def host_line(name, address, description=""):
    return f"{name:<16}{address:<16}{description}".rstrip() + "\n"


def write_file(folder, file_name, title, dns, hosts):
    """A description file of hosts, each a dictionary with name, address and description."""
    path = os.path.join(folder, file_name)
    with open(path, "w") as out:
        out.write(f"{title}\nDNS={dns}\n")
        for host in hosts:
            out.write(host_line(host["name"], host["address"], host["description"]))
    return path
