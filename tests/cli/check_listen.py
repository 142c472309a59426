"""lanterix-check --listen as Prometheus and a person use it: scrapes while checks run are
answered from the last finished check and read by prometheus_client's parser; promtool
finds nothing to lint; gzip when asked; /api/hosts in the format of -f json; the status
page's parts, /healthz, and the errors of other paths and methods; SIGHUP reads the
description file again even when its size and time stamp did not change, and SIGTERM
ends the server with 0 and leaves nothing running; HTTP basic authentication against
bcrypt hashes, its users file read again on SIGHUP and refused when others may read it.
Runs inside a network namespace of its own with its own DNS server (in_netns.sh).
Usage: in_netns.sh run_python.sh check_listen.py LANTERIX_CHECK_PROGRAM"""

import base64
import gzip
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import warnings

from prometheus_client.parser import text_string_to_metric_families

from leftovers import TOOL_NAMES, left_behind, namespace_id
from listening import get, host_line, listening, silent_link, wait_for
from verdict import fail, finish

with warnings.catch_warnings():
    # Debian 12's Python still has crypt, the one way to libcrypt's bcrypt without PyPI.
    warnings.simplefilter("ignore", DeprecationWarning)
    import crypt  # pylint: disable=wrong-import-position

PROGRAM = os.path.abspath(sys.argv[1])
HERE = namespace_id()
ANSWERING = [("localhost", "127.0.0.1"), ("loop-2", "127.0.0.2"), ("loop-3", "127.0.0.3")]
SILENT = [(f"quiet-{n}", f"198.18.50.{n}") for n in range(2, 6)]
# A scrape that a running check held up would take seconds: this is no speed goal (the
# benchmark has that), only the line between answered and held up.
HELD_UP = 2.0


def write_network(path, hosts, title="Exporter test"):
    with open(path, "w") as out:
        out.write(f"{title}\nDNS=127.0.0.1\n")
        for name, address in hosts:
            out.write(host_line(name, address, f"{name} on the test network"))


def samples(body):
    """{(name, frozenset of labels): value} of a Prometheus text."""
    return {(s.name, frozenset(s.labels.items())): s.value
            for family in text_string_to_metric_families(body.decode("utf-8"))
            for s in family.samples}


def value(series, family, **labels):
    return series.get((family, frozenset(labels.items())))


def host_names(series):
    return {dict(labels)["name"] for name, labels in series if name == "lanterix_host_present"}


def scrapes_during_checks(folder):
    """Checks that take seconds, one after another, and a scrape every 50 ms meanwhile."""
    network = os.path.join(folder, "network.nwd")
    write_network(network, ANSWERING + SILENT)
    with listening(PROGRAM, ["--watch", "1", network], os.path.join(folder, "log")) as (
            process, address):
        wait_for("first check served", lambda: get(address, "/api/hosts")[0] == 200, 30)
        slowest, counts, bodies, deadline = 0.0, [], [], time.monotonic() + 8
        while time.monotonic() < deadline:
            began = time.monotonic()
            status, _, body = get(address, "/metrics")
            slowest = max(slowest, time.monotonic() - began)
            if status != 200:
                fail(f"scrape during checks: status {status}")
                return
            series = samples(body)
            counts.append(value(series, "lanterix_exporter_checks_total"))
            bodies.append(body)
            time.sleep(0.05)
        last = samples(bodies[-1])
        durations = [v for (name, _), v in last.items() if name == "lanterix_check_duration_seconds"]
        print(f"     {len(bodies)} scrapes, the slowest {slowest * 1000:.1f} ms; checks "
              f"{counts[0]:.0f} to {counts[-1]:.0f}, the last took {durations[0]:.1f} s")
        if slowest > HELD_UP:
            fail(f"a scrape during a check took {slowest:.1f} s")
        if counts != sorted(counts) or counts[-1] < counts[0] + 2:
            fail(f"lanterix_exporter_checks_total did not count the checks: {counts}")
        if not durations or durations[0] < 1:
            fail(f"the checks were too quick to scrape during them: {durations}")
        if host_names(last) != {name for name, _ in ANSWERING + SILENT}:
            fail(f"hosts served: {sorted(host_names(last))}")
        for name, address_of in ANSWERING:
            labels = {"network": "Exporter test", "address": address_of, "name": name}
            if value(last, "lanterix_host_up", **labels) != 1:
                fail(f"{name}: lanterix_host_up is not 1")
        if value(last, "lanterix_build_info", version=version()) != 1:
            fail("lanterix_build_info does not carry the version")
        if value(last, "lanterix_exporter_check_failures_total") != 0:
            fail("a check failed")
        else:
            print("ok   scrapes during checks: answered at once from the last finished check")
        lint(bodies[-1])
        served_formats(address)


def version():
    return subprocess.run([PROGRAM, "--version"], capture_output=True, text=True,
                          check=True).stdout.split()[-1]


def lint(body):
    promtool = shutil.which("promtool")
    if promtool is None:
        fail("promtool is missing: apt-get install prometheus")
        return
    done = subprocess.run([promtool, "check", "metrics"], input=body, capture_output=True)
    complaints = (done.stdout + done.stderr).decode().strip()
    if done.returncode != 0 or complaints:
        fail(f"promtool check metrics: status {done.returncode}: {complaints}")
    else:
        print("ok   promtool check metrics: nothing to report")


def served_formats(address):
    status, headers, body = get(address, "/metrics", {"Accept-Encoding": "gzip, deflate"})
    if headers.get("content-encoding") != "gzip" or "lanterix_host_up" not in \
            gzip.decompress(body).decode():
        fail(f"/metrics with gzip: status {status}, {headers}")
    status, headers, body = get(address, "/metrics", {"Accept-Encoding": "gzip;q=0, br"})
    if "content-encoding" in headers or b"lanterix_host_up" not in body:
        fail(f"/metrics with gzip refused still came compressed: {headers}")
    status, headers, body = get(address, "/metrics", method="HEAD")
    if status != 200 or body or int(headers.get("content-length", 0)) < 1000:
        fail(f"HEAD /metrics: status {status}, {len(body)} bytes, {headers}")
    if not headers.get("content-type", "").startswith("text/plain; version=0.0.4"):
        fail(f"/metrics: content type {headers.get('content-type')}")

    status, headers, body = get(address, "/api/hosts")
    report = json.loads(body)
    hosts = {h["address"]: h for h in report["hosts"]}
    if status != 200 or headers.get("content-type") != "application/json" or \
            set(report) != {"title", "dnsServer", "started", "durationSeconds", "notes", "hosts"}:
        fail(f"/api/hosts: status {status}, {headers}, {sorted(report)}")
    for name, address_of in ANSWERING + SILENT:
        host = hosts.get(address_of, {})
        answering = (name, address_of) in ANSWERING
        if host.get("name") != name or host.get("present") != answering or \
                (host.get("lastSeen") is not None) != answering:
            fail(f"/api/hosts: {address_of}: {host}")
    print("ok   gzip as asked, HEAD, /api/hosts as -f json with the times last seen")

    cases = [("GET", "/", 200, "text/html"), ("GET", "/status.js", 200, "text/javascript"),
             ("GET", "/status.css", 200, "text/css"), ("GET", "/healthz", 200, "text/plain"),
             ("GET", "/nothing", 404, "text/plain"), ("POST", "/metrics", 405, "text/plain"),
             ("DELETE", "/", 405, "text/plain")]
    for method, path, expected, kind in cases:
        status, headers, _ = get(address, path, method=method)
        if status != expected or not headers.get("content-type", "").startswith(kind):
            fail(f"{method} {path}: status {status}, {headers.get('content-type')}")
    policy = get(address, "/")[1].get("content-security-policy", "")
    if "script-src 'self'" not in policy or "unsafe-inline" in policy:
        fail(f"the status page's policy allows scripts from elsewhere: {policy!r}")
    print("ok   the status page's parts, /healthz, 404 and 405")


def sighup_reads_the_file_again(folder):
    network = os.path.join(folder, "reload.nwd")
    write_network(network, ANSWERING)
    with listening(PROGRAM, ["--watch", "0.5", network], os.path.join(folder, "log")) as (
            process, address):
        checks = lambda: value(samples(get(address, "/metrics")[2]),
                               "lanterix_exporter_checks_total") or 0
        wait_for("first check", lambda: checks() >= 1, 30)
        # The same size and time stamp: only SIGHUP makes the program read it.
        stamp = os.stat(network)
        write_network(network, ANSWERING[:2] + [("loop-X", "127.0.0.3")])
        os.utime(network, ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
        seen = checks()
        wait_for("two more checks", lambda: checks() >= seen + 2, 30)
        names = host_names(samples(get(address, "/metrics")[2]))
        if "loop-3" not in names:
            fail(f"the file was read again without SIGHUP: {sorted(names)}")
        process.send_signal(signal.SIGHUP)
        if wait_for("SIGHUP: the new name served", lambda: "loop-X" in host_names(
                samples(get(address, "/metrics")[2])), 30) and process.poll() is None:
            print("ok   SIGHUP: the file read again, the server still running")
        process.send_signal(signal.SIGTERM)
        status = process.wait(timeout=15)
        if status != 0:
            fail(f"SIGTERM: status {status}")
        elif left := left_behind(HERE, TOOL_NAMES):
            fail(f"SIGTERM: processes left behind: {left}")
        else:
            print("ok   SIGTERM: status 0, no process left")


def basic(user, password):
    return {"Authorization": "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()}


def write_users(path, users, mode=0o600):
    with open(path, "w") as out:
        out.write("# users of the exporter\n")
        for user, password in users.items():
            out.write(f"{user}:{crypt.crypt(password, crypt.mksalt(crypt.METHOD_BLOWFISH, rounds=16))}\n")
    os.chmod(path, mode)


def authentication(folder):
    network = os.path.join(folder, "auth.nwd")
    write_network(network, ANSWERING[:1])
    users = os.path.join(folder, "users")
    write_users(users, {"alice": "s3cret:with colon", "bob": "other"})
    with listening(PROGRAM, ["--watch", "1", "--web-users", users, network],
                   os.path.join(folder, "log")) as (process, address):
        cases = [("no credentials", "/metrics", {}, 401),
                 ("wrong password", "/metrics", basic("alice", "s3cret"), 401),
                 ("unknown user", "/metrics", basic("mallory", "s3cret:with colon"), 401),
                 ("another user's password", "/metrics", basic("bob", "s3cret:with colon"), 401),
                 ("not base64", "/metrics", {"Authorization": "Basic !!!!"}, 401),
                 ("another scheme", "/metrics", {"Authorization": "Bearer abc"}, 401),
                 ("right password", "/metrics", basic("alice", "s3cret:with colon"), 200),
                 ("right password again", "/", basic("alice", "s3cret:with colon"), 200),
                 ("the other user", "/api/hosts", basic("bob", "other"), (200, 503)),
                 ("/healthz without credentials", "/healthz", {}, 200)]
        for what, path, headers, expected in cases:
            status, answer, _ = get(address, path, headers)
            if status not in (expected if isinstance(expected, tuple) else (expected,)):
                fail(f"authentication, {what}: status {status}")
            if status == 401 and not answer.get("www-authenticate", "").startswith("Basic "):
                fail(f"authentication, {what}: no WWW-Authenticate: {answer}")
        write_users(users, {"alice": "new password"})
        process.send_signal(signal.SIGHUP)
        wait_for("users read again", lambda: get(
            address, "/metrics", basic("alice", "new password"))[0] == 200, 10)
        if get(address, "/metrics", basic("alice", "s3cret:with colon"))[0] != 401:
            fail("the old password still passes after SIGHUP")
        if process.poll() is not None:
            fail("the server ended on SIGHUP")
    print("ok   basic authentication: every wrong case refused, the users read again on SIGHUP")

    os.chmod(users, 0o644)
    done = subprocess.run([PROGRAM, "--listen=0", "--web-users", users, network],
                          capture_output=True, text=True, timeout=30)
    if done.returncode != 2 or users not in done.stderr or "owner" not in done.stderr:
        fail(f"a users file others may read: status {done.returncode}, {done.stderr!r}")
    else:
        print("ok   a users file others may read is refused (status 2)")


def port_taken(folder):
    network = os.path.join(folder, "taken.nwd")
    write_network(network, ANSWERING[:1])
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        done = subprocess.run([PROGRAM, f"--listen={port}", network], capture_output=True,
                              text=True, timeout=30)
    if done.returncode != 2 or f"cannot listen on 127.0.0.1:{port}" not in done.stderr:
        fail(f"a port in use: status {done.returncode}, {done.stderr!r}")
    else:
        print("ok   a port in use: status 2, one line naming it")


def main():
    silent_link()
    for test in (scrapes_during_checks, sighup_reads_the_file_again, authentication, port_taken):
        with tempfile.TemporaryDirectory(prefix="lanterix-listen-") as folder:
            test(folder)
    finish()


if __name__ == "__main__":
    main()
