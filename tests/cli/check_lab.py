"""lanterix-check in the network lab (tests/lab/lab.sh): its JSON, read with Python's json,
gives the lab's truth host by host; --jobs 1 gives the same as the default; the exit
status is 1 for a file with silent hosts and 0 for answering hosts only; a missing arp or
nslookup is warned about and loses the same columns as in the window; --watch prints the
table once and then only changes and a line for each round, and ends on SIGINT with the
last round's status; a host that ignores ping is present from its answer on the local
link, on a first check and on one right after, while a host whose address went away two
seconds before the check, and a host behind the router that ignores ping, are not. After
every run no process is left in the lab's client namespace. Needs root (exits 77,
skipped, without it).
Usage: run_python.sh check_lab.py LANTERIX_CHECK_PROGRAM"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from labrun import lab_down, lab_up, skip_without_lab, write_file
from leftovers import left_behind, namespace_id
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
skip_without_lab()


def colons(mac):
    """The MAC address as the lab gives it, and as scripts get it: lower case, colons."""
    return mac.lower() if mac else None


# The summary line under the table and after each round of --watch.
SUMMARY = re.compile(r"^(\d+ (alive|dead|unknown)(, )?)+(; \d+ present without answering ping)?"
                     r"; checked \d\d:\d\d:\d\d in \d+\.\d s$")


def truth(number, name, address, description, state, mac, dns_name, present=None):
    """A host as the JSON report gives it; dns_name "" for an address without a name, None
    where names are not read; present, unless given, when it is alive."""
    return {"row": number, "name": name, "description": description, "address": address,
            "state": state, "present": state == "alive" if present is None else present,
            "macAddress": mac, "dnsName": dns_name or None,
            "dnsNameMissing": "no name" if dns_name == "" else None if dns_name else "not read"}


def names_not_read(host):
    return dict(host, dnsName=None, dnsNameMissing="not read")


class Lab:
    def __init__(self, facts, folder):
        self.facts = facts
        self.folder = folder
        self.namespace = facts["LAB_CLIENT_NS"]
        self.namespace_id = namespace_id(f"/run/netns/{self.namespace}")

    def command(self, program, arguments):
        return ["ip", "netns", "exec", self.namespace, program, *arguments]

    def run(self, arguments, program=PROGRAM, raw_sockets=True):
        command = self.command(program, arguments)
        if not raw_sockets:  # as a user whose ping uses ICMP datagram sockets
            at = command.index(program)
            command[at:at] = ["setpriv", "--inh-caps=-net_raw", "--bounding-set=-net_raw"]
        done = subprocess.run(command, cwd=self.folder, capture_output=True, text=True,
                              timeout=120)
        self.expect_no_process_left(" ".join(arguments))
        return done

    def client(self, *command):
        subprocess.run(["ip", "netns", "exec", self.namespace, *command], check=True,
                       capture_output=True)

    def expect_no_process_left(self, what):
        if left := left_behind(self.namespace_id):
            fail(f"{what}: processes left behind: {left}")


def check_json(lab, what, arguments, expected_status, expected_hosts, title, dns,
               raw_sockets=True):
    """Runs lanterix-check --format json and compares with the truth; returns its hosts."""
    done = lab.run(["--format", "json", *arguments], raw_sockets=raw_sockets)
    if done.returncode != expected_status:
        fail(f"{what}: exit status {done.returncode}, not {expected_status}: {done.stderr}")
    try:
        report = json.loads(done.stdout)
    except json.JSONDecodeError as error:
        fail(f"{what}: output is no JSON ({error}): {done.stdout!r}")
        return None
    if report.get("title") != title or report.get("dnsServer") != dns:
        fail(f"{what}: title and DNS server {report.get('title')!r}, {report.get('dnsServer')!r}")
    if not isinstance(report.get("durationSeconds"), (int, float)) or report["durationSeconds"] <= 0:
        fail(f"{what}: durationSeconds {report.get('durationSeconds')!r}")
    hosts = report.get("hosts", [])
    keys = expected_hosts[0].keys()
    actual = [{key: host.get(key) for key in keys} for host in hosts]
    if actual != expected_hosts:
        fail(f"{what}: hosts differ from the lab's truth")
        for want, got in zip(expected_hosts, actual + [None] * len(expected_hosts)):
            if want != got:
                print(f"     expected {want}\n     actual   {got}")
    else:
        print(f"ok   {what}: every host as the lab's truth")
    return hosts


def tool_folder(lab, name, tools):
    """A folder with a copy of the program and only the given tools beside it."""
    folder = os.path.join(lab.folder, name)
    os.mkdir(folder)
    build = os.path.dirname(PROGRAM)
    for tool in ["lanterix-check", "cmd", *tools]:
        shutil.copy2(os.path.join(build, tool), folder)
    return os.path.join(folder, "lanterix-check")


def wait_for_rounds(transcript, rounds, timeout):
    """Waits until the transcript file was written rounds times (each round replaces it)."""
    seen = []
    deadline = time.monotonic() + timeout
    while len(seen) < rounds and time.monotonic() < deadline:
        try:
            inode = os.stat(transcript).st_ino
            if not seen or seen[-1] != inode:
                seen.append(inode)
        except FileNotFoundError:
            pass
        time.sleep(0.01)
    return len(seen) >= rounds


def check_watch(lab, what, path, hosts, change, expected_lines, expected_status):
    """--watch: the table once, then one line per change; SIGINT ends it. expected_lines:
    the ways the change lines may read, each a list of patterns, one for each line."""
    transcript = os.path.join(lab.folder, "watch-transcript.txt")
    if os.path.exists(transcript):
        os.remove(transcript)
    process = subprocess.Popen(lab.command(PROGRAM, ["--watch", "0.5", "--transcript", transcript,
                                                     path]),
                               cwd=lab.folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    try:
        if not wait_for_rounds(transcript, 1, 30):
            fail(f"{what}: the first round did not end")
        change()
        # The file as it is, then two more rounds: the first of them may have begun before
        # the change, the second began after it.
        if not wait_for_rounds(transcript, 3, 30):
            fail(f"{what}: no two more rounds ended")
    finally:
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=30)
    lab.expect_no_process_left(what)
    if process.returncode != expected_status:
        fail(f"{what}: exit status {process.returncode}, not {expected_status}: {err}")
    lines = out.splitlines()
    # The table: title, DNS server, an empty line, the header row, one row per host and the
    # summary; then for each round the hosts that changed and its summary.
    table, rest = lines[:5 + len(hosts)], lines[5 + len(hosts):]
    changes = [line for line in rest if not SUMMARY.match(line)]
    if not table or table[0] != "Lab" or not table[3].lstrip().startswith("#") or \
            not SUMMARY.match(table[-1]):
        fail(f"{what}: output does not begin with the table: {out!r}")
    elif sum(line == "Lab" for line in lines) != 1:
        fail(f"{what}: the table is printed more than once: {out!r}")
    elif len(rest) - len(changes) < 2 or not rest or not SUMMARY.match(rest[-1]):
        fail(f"{what}: no summary line for each round after the first: {rest}")
    elif not any(len(changes) == len(way) and all(
            re.search(pattern, line) for pattern, line in zip(way, changes))
                 for way in expected_lines):
        fail(f"{what}: after the table {changes}, expected lines matching one of "
             f"{expected_lines}")
    else:
        print(f"ok   {what}: the table once, then {len(changes)} change lines and a summary "
              "line for each round")


def main():
    facts = lab_up("cli")
    folder = tempfile.mkdtemp(prefix="lanterix-check-lab-")
    try:
        lab = Lab(facts, folder)
        run_checks(lab, facts)
    finally:
        lab_down(facts)
        shutil.rmtree(folder, ignore_errors=True)
    finish()


def run_checks(lab, f):
    silent_ips = f["LAB_SILENT_IPS"].split()
    dns = f["LAB_DNS_IP"]

    # A file with every kind of lab host; the DNS server is listed and answers.
    everything = [
        truth(1, "alpha", f["LAB_HOST1_IP"], "DNS server", "alive", colons(f["LAB_HOST1_MAC"]),
              f["LAB_HOST1_NAME"]),
        truth(2, "bravo", f["LAB_HOST2_IP"], "named", "alive", colons(f["LAB_HOST2_MAC"]),
              f["LAB_HOST2_NAME"]),
        truth(3, "charlie", f["LAB_HOST3_IP"], "no name", "alive", colons(f["LAB_HOST3_MAC"]),
              ""),
        truth(4, "router", f["LAB_ROUTER_IP"], "", "alive", colons(f["LAB_ROUTER_MAC"]),
              f["LAB_ROUTER_NAME"]),
        truth(5, "silent", silent_ips[0], "nobody holds it", "dead", None, ""),
        truth(6, "far", f["LAB_FAR_IP"], "behind the router", "alive", None, f["LAB_FAR_NAME"]),
        truth(7, "gone", f["LAB_UNREACHABLE_IP"], "absent behind the router", "dead", None,
              ""),
        truth(8, "quiet", f["LAB_QUIET_IP"], "ignores ping", "dead", colons(f["LAB_QUIET_MAC"]),
              f["LAB_QUIET_NAME"], present=True),
    ]
    lab_file = write_file(lab.folder, "lab.nwd", "Lab", dns, everything)
    default = check_json(lab, "lab file, default jobs", [lab_file], 1, everything, "Lab", dns)
    one_by_one = check_json(lab, "lab file, --jobs 1", ["--jobs", "1", lab_file], 1, everything,
                            "Lab", dns)
    # Round-trip times are measured anew by every check; everything else is the same.
    def unmeasured(hosts):
        return hosts and [{key: value for key, value in host.items() if not key.startswith("rtt")}
                          for host in hosts]
    if default is not None and unmeasured(default) != unmeasured(one_by_one):
        fail("--jobs 1 and the default jobs give different hosts")

    # The DNS server named by the file is silent: no lookups, no names; it becomes a host.
    named_hosts = everything[:2]
    silent_dns = write_file(lab.folder, "silent-dns.nwd", "Lab", silent_ips[1], named_hosts)
    transcript = os.path.join(lab.folder, "silent-dns-transcript.txt")
    check_json(lab, "DNS server silent", ["--transcript", transcript, silent_dns], 1,
               [names_not_read(host) for host in named_hosts] +
               [truth(3, "", silent_ips[1], "", "dead", None, None)], "Lab", silent_ips[1])
    with open(transcript, encoding="utf-8", errors="replace") as text:
        if "nslookup" in text.read():
            fail("DNS server silent: the lookups ran anyway")

    # Answering hosts only: exit status 0.
    answering = [everything[0], everything[1], everything[3], everything[5]]
    answering = [dict(host, row=n) for n, host in enumerate(answering, 1)]
    answering_file = write_file(lab.folder, "answering.nwd", "Lab", dns, answering)
    check_json(lab, "answering hosts only", [answering_file], 0, answering, "Lab", dns)

    # Leading zeros: the tools get the address as the file means it, in decimal (they would
    # read a leading 0 as octal); the report keeps it as written. Host2's last part in
    # octal is an address nobody holds, host2 padded to three digits a part is host2.
    a, b, c, d = (int(part) for part in f["LAB_HOST2_IP"].split("."))
    zeros = [truth(1, "nobody", f"{a}.{b}.{c}.0{d:o}", "silent", "dead", None, ""),
             truth(2, "bravo", f"{a:03}.{b:03}.{c:03}.{d:03}", "named", "alive",
                   colons(f["LAB_HOST2_MAC"]), f["LAB_HOST2_NAME"])]
    zeros_file = write_file(lab.folder, "zeros.nwd", "Lab", dns, zeros)
    check_json(lab, "addresses with leading zeros", [zeros_file], 1,
               zeros + [truth(3, "", dns, "", "alive", colons(f["LAB_HOST1_MAC"]),
                              f["LAB_HOST1_NAME"])], "Lab", dns)

    # A missing nslookup loses the names, a missing arp the MAC addresses and the names.
    # Each is warned about, and the report says why the columns are empty: one line on
    # standard error and a note in the JSON.
    for missing, tools, lost, note in [
            ("nslookup", ["ping.exe", "arp.exe"], [], "DNS names not read: nslookup was not found"),
            ("arp", ["ping.exe", "nslookup.exe"], ["macAddress"],
             "MAC addresses and DNS names not read: arp was not found")]:
        program = tool_folder(lab, f"without-{missing}", tools)
        what = f"{missing} missing"
        done = lab.run(["--format", "json", answering_file], program=program)
        warning = f'lanterix-check: warning: The Windows "{missing}" command has not been found!'
        if done.stderr.splitlines() != [warning, f"lanterix-check: {note}"]:
            fail(f"{what}: standard error {done.stderr!r}, not the warning and the note")
        expected = [dict(names_not_read(host), **{key: None for key in lost})
                    for host in answering]
        report = json.loads(done.stdout) if done.returncode == 0 else {}
        hosts = report.get("hosts", [])
        if [{key: host[key] for key in expected[0]} for host in hosts] != expected:
            fail(f"{what}: status {done.returncode}, hosts {hosts}")
        elif report.get("notes") != [note]:
            fail(f"{what}: notes {report.get('notes')!r}")
        else:
            print(f"ok   {what}: warned, noted, {' and '.join(lost + ['dnsName'])} lost, the rest "
                  "as the lab's truth")

    check_watch(lab, "--watch, nothing changes", answering_file, answering, lambda: None, [[]], 0)

    # bravo leaves after the first round: its address is gone, while the client's
    # neighbour table still holds its entry. A round that began before it left has seen it
    # on the link, but its pings went unanswered.
    def bravo_leaves():
        subprocess.run(["ip", "-n", f["LAB_HOST2_NS"], "addr", "del", f"{f['LAB_HOST2_IP']}/24",
                        "dev", "eth0"], check=True)

    bravo = rf"bravo\s+{re.escape(f['LAB_HOST2_IP'])}\s+"
    check_watch(lab, "--watch, bravo leaves", answering_file, answering, bravo_leaves,
                [[bravo + r"changed\s+alive -> dead$"],
                 [bravo + r"changed\s+alive -> dead \(present\)$",
                  bravo + r"changed\s+dead \(present\) -> dead$"]], 1)

    check_presence(lab, f)


def check_presence(lab, f):
    """Present from an answer on the local link during the check, and only then: with
    ARP requests of its own (CAP_NET_RAW) and from the neighbour table alone."""
    dns = f["LAB_DNS_IP"]
    alpha = truth(1, "alpha", f["LAB_HOST1_IP"], "DNS server", "alive",
                  colons(f["LAB_HOST1_MAC"]), f["LAB_HOST1_NAME"])
    quiet = truth(2, "quiet", f["LAB_QUIET_IP"], "ignores ping", "dead",
                  colons(f["LAB_QUIET_MAC"]), f["LAB_QUIET_NAME"], present=True)
    far_quiet = truth(3, "far-quiet", f["LAB_FAR_QUIET_IP"], "ignores ping, behind the router",
                      "dead", None, "", present=False)
    leaving = truth(2, "leaving", f["LAB_LEAVING_IP"], "its address goes", "alive",
                    colons(f["LAB_LEAVING_MAC"]), "")
    quiet_file = write_file(lab.folder, "quiet.nwd", "Lab", dns, [alpha, quiet, far_quiet])
    present_file = write_file(lab.folder, "present.nwd", "Lab", dns, [alpha, quiet])
    leaving_file = write_file(lab.folder, "leaving.nwd", "Lab", dns, [alpha, leaving])
    leaving_address = f"{f['LAB_LEAVING_IP']}/24"

    def leaves():
        lab.client("ping", "-c", "1", "-W", "1", f["LAB_LEAVING_IP"])  # its entry is known
        subprocess.run(["ip", "-n", f["LAB_LEAVING_NS"], "addr", "del", leaving_address, "dev",
                        "eth0"], check=True)
        time.sleep(2)

    def returns():
        subprocess.run(["ip", "-n", f["LAB_LEAVING_NS"], "addr", "add", leaving_address, "dev",
                        "eth0"], check=True)

    gone = dict(leaving, state="dead", present=False)
    lab.client("ip", "neigh", "flush", "all")
    check_json(lab, "quiet host, first check", [quiet_file], 1, [alpha, quiet, far_quiet], "Lab",
               dns)
    check_json(lab, "quiet host, a check right after", [quiet_file], 1,
               [alpha, quiet, far_quiet], "Lab", dns)
    check_json(lab, "every host present, one only on the link", [present_file], 0,
               [alpha, quiet], "Lab", dns)
    leaves()
    check_json(lab, "address gone two seconds before", [leaving_file], 1, [alpha, gone], "Lab",
               dns)
    returns()

    # Without CAP_NET_RAW, ping uses ICMP datagram sockets and the table alone tells: the
    # kernel asks for an address it holds no entry for, and a stale entry is no evidence.
    lab.client("sysctl", "-qw", "net.ipv4.ping_group_range=0 2147483647")
    lab.client("ip", "neigh", "flush", "all")
    check_json(lab, "quiet host, first check, table only", [quiet_file], 1,
               [alpha, quiet, far_quiet], "Lab", dns, raw_sockets=False)
    leaves()
    check_json(lab, "address gone two seconds before, table only", [leaving_file], 1,
               [alpha, gone], "Lab", dns, raw_sockets=False)
    returns()
    lab.client("sysctl", "-qw", "net.ipv4.ping_group_range=1 0")



main()
