"""The figures of bench/exporter/run.sh, which runs this inside a network namespace of its
own: lanterix-check --listen checking 254 loopback hosts without a pause, and Debian's
node_exporter serving the report of one of its checks from its textfile collector.
Usage: scrape_bench.py LANTERIX_CHECK_PROGRAM"""

import gzip
import http.client
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM = os.path.abspath(sys.argv[1])
HOSTS = 254
SCRAPES_TIMED = 1000
AT_ONCE = 200
SCRAPES_FOR_MEMORY = 10_000
CHECKS_FOR_MEMORY = 100
CLIENT_THREADS = 8
SLOW_CLIENTS = 100


def network_file(folder):
    path = os.path.join(folder, "bench.nwd")
    with open(path, "w") as out:
        out.write("Bench network\nDNS=127.0.0.1\n")
        for n in range(1, HOSTS + 1):
            out.write(f"{'host-' + str(n):<16}{'127.0.1.' + str(n):<16}host {n}\n")
    return path


def get(address, path="/metrics", headers=None):
    connection = http.client.HTTPConnection(*address, timeout=30)
    try:
        connection.request("GET", path, headers=headers or {})
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def checks_done(address):
    found = re.search(rb"^lanterix_exporter_checks_total (\S+)$", get(address)[1], re.M)
    return int(float(found.group(1))) if found else 0


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def timed_scrapes(address, count, headers=None):
    times = []
    for _ in range(count):
        began = time.perf_counter()
        status, _ = get(address, headers=headers)
        times.append((time.perf_counter() - began) * 1000)
        if status != 200:
            raise RuntimeError(f"status {status}")
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.99) - 1]


def at_once(address, count):
    """count clients connect and ask at the same moment: (answered, seconds for all)."""
    answered = []
    start = threading.Barrier(count + 1)

    def client():
        start.wait()
        try:
            answered.append(get(address)[0] == 200)
        except OSError:
            answered.append(False)

    threads = [threading.Thread(target=client) for _ in range(count)]
    for thread in threads:
        thread.start()
    start.wait()
    began = time.perf_counter()
    for thread in threads:
        thread.join()
    return sum(answered), time.perf_counter() - began


def beside_slow_clients(address, count):
    """Scrape times (median, 99th percentile) while count clients trickle a request's head
    a byte every 200 ms, more clients than --max-connections serves at once."""
    stop = threading.Event()

    def trickle():
        try:
            with socket.create_connection(address, timeout=30) as client:
                for byte in b"GET /metrics HTTP/1.1\r\nX-Slow: " + b"s" * 1000:
                    if stop.is_set():
                        return
                    client.sendall(bytes([byte]))
                    time.sleep(0.2)
        except OSError:
            pass  # disconnected: what the server does to a client this slow

    threads = [threading.Thread(target=trickle) for _ in range(count)]
    for thread in threads:
        thread.start()
    time.sleep(1)
    try:
        return timed_scrapes(address, 200)
    finally:
        stop.set()
        for thread in threads:
            thread.join()


def many_scrapes(address, count):
    def client(share):
        for _ in range(share):
            get(address)
    threads = [threading.Thread(target=client, args=(count // CLIENT_THREADS,))
               for _ in range(CLIENT_THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def start_lanterix(folder, network):
    log_path = os.path.join(folder, "lanterix.log")
    log = open(log_path, "w")
    process = subprocess.Popen([PROGRAM, "--listen=0", "--watch=0.1", network],
                               stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = re.search(r"serving http://127\.0\.0\.1:(\d+)/", open(log_path).read())
        if found:
            return process, ("127.0.0.1", int(found.group(1)))
        time.sleep(0.05)
    raise RuntimeError(open(log_path).read())


def start_node_exporter(folder, report):
    exporter = shutil.which("prometheus-node-exporter")
    if exporter is None:
        sys.exit("prometheus-node-exporter is missing: apt-get install prometheus-node-exporter")
    textfiles = os.path.join(folder, "textfiles")
    os.mkdir(textfiles)
    # Its own series first: node_exporter gives the textfile's families as they are.
    with open(os.path.join(textfiles, "lanterix.prom"), "wb") as out:
        out.write(report)
    process = subprocess.Popen([exporter, "--web.listen-address=127.0.0.1:19775",
                                "--collector.disable-defaults", "--collector.textfile",
                                f"--collector.textfile.directory={textfiles}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    address = ("127.0.0.1", 19775)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            if get(address)[0] == 200:
                return process, address
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("node_exporter did not answer")


def row(what, lanterix, node, goal=""):
    print(f"  {what:<42} {lanterix:>16} {node:>16}  {goal}")


def main():
    with tempfile.TemporaryDirectory(prefix="lanterix-exporter-bench-") as folder:
        lanterix, lanterix_at = start_lanterix(folder, network_file(folder))
        node = None
        try:
            while checks_done(lanterix_at) < 2:
                time.sleep(0.1)
            report = get(lanterix_at)[1]
            node, node_at = start_node_exporter(folder, report)
            began_checks = checks_done(lanterix_at)
            for address in (lanterix_at, node_at):
                timed_scrapes(address, 50)  # warm
            lanterix_times = timed_scrapes(lanterix_at, SCRAPES_TIMED)
            node_times = timed_scrapes(node_at, SCRAPES_TIMED)
            zipped = {"Accept-Encoding": "gzip"}
            lanterix_gzip = timed_scrapes(lanterix_at, SCRAPES_TIMED, zipped)
            node_gzip = timed_scrapes(node_at, SCRAPES_TIMED, zipped)
            checks_meanwhile = checks_done(lanterix_at) - began_checks
            lanterix_burst = at_once(lanterix_at, AT_ONCE)
            node_burst = at_once(node_at, AT_ONCE)
            lanterix_slow = beside_slow_clients(lanterix_at, SLOW_CLIENTS)
            node_slow = beside_slow_clients(node_at, SLOW_CLIENTS)

            rss_before = resident_kib(lanterix.pid), resident_kib(node.pid)
            checks_before = checks_done(lanterix_at)
            many_scrapes(lanterix_at, SCRAPES_FOR_MEMORY)
            many_scrapes(node_at, SCRAPES_FOR_MEMORY)
            while checks_done(lanterix_at) < checks_before + CHECKS_FOR_MEMORY:
                time.sleep(0.5)
            checks_after = checks_done(lanterix_at)
            rss_after = resident_kib(lanterix.pid), resident_kib(node.pid)
        finally:
            lanterix.terminate()
            lanterix.wait(timeout=20)
            if node:
                node.terminate()
                node.wait(timeout=20)

        size = len(report)
        print(f"/metrics of {HOSTS} hosts: {size / 1024:.0f} KiB, "
              f"{len(gzip.compress(report)) / 1024:.0f} KiB with gzip; lanterix-check checking "
              f"without a pause ({checks_meanwhile} checks during the timed scrapes)")
        row("", "lanterix-check", "node_exporter", "goal")
        row(f"scrape, median / 99th percentile (ms)",
            f"{lanterix_times[0]:.2f} / {lanterix_times[1]:.2f}",
            f"{node_times[0]:.2f} / {node_times[1]:.2f}", "median under 10 ms")
        row(f"scrape with gzip, median / 99th (ms)",
            f"{lanterix_gzip[0]:.2f} / {lanterix_gzip[1]:.2f}",
            f"{node_gzip[0]:.2f} / {node_gzip[1]:.2f}")
        row(f"{AT_ONCE} scrapes at once: answered (all in s)",
            f"{lanterix_burst[0]} ({lanterix_burst[1]:.2f})",
            f"{node_burst[0]} ({node_burst[1]:.2f})", f"all {AT_ONCE}")
        row(f"scrape beside {SLOW_CLIENTS} trickling clients (ms)",
            f"{lanterix_slow[0]:.2f} / {lanterix_slow[1]:.2f}",
            f"{node_slow[0]:.2f} / {node_slow[1]:.2f}")
        row("resident memory before (MiB)", f"{rss_before[0] / 1024:.1f}",
            f"{rss_before[1] / 1024:.1f}")
        row(f"after {SCRAPES_FOR_MEMORY} scrapes, {checks_after - checks_before} checks (MiB)",
            f"{rss_after[0] / 1024:.1f}", f"{rss_after[1] / 1024:.1f}")
        row("growth (MiB)", f"{(rss_after[0] - rss_before[0]) / 1024:+.1f}",
            f"{(rss_after[1] - rss_before[1]) / 1024:+.1f}", "within 2 MB")
        goals = [lanterix_times[0] < 10, lanterix_burst[0] == AT_ONCE,
                 rss_after[0] - rss_before[0] <= 2 * 1000 * 1000 / 1024]
        print("goals met" if all(goals) else "GOALS MISSED")


if __name__ == "__main__":
    main()
