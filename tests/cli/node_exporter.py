"""Debian's prometheus-node-exporter on loopback with only its textfile collector, for the
tests that read lanterix-check's Prometheus reports the way a monitoring system does."""

import contextlib
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.request

from prometheus_client.parser import text_string_to_metric_families

# Loopback only, and never through a proxy named in the environment.
_opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def _free_loopback_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@contextlib.contextmanager
def textfile_exporter(folder):
    """Runs the exporter with its textfile collector reading folder; yields its /metrics
    address and stops it afterwards. Its log goes to folder/exporter.log (the collector reads
    only *.prom files)."""
    exporter = shutil.which("prometheus-node-exporter")
    if exporter is None:
        sys.exit("prometheus-node-exporter is missing: apt-get install prometheus-node-exporter")
    port = _free_loopback_port()
    with open(os.path.join(folder, "exporter.log"), "w") as log:
        process = subprocess.Popen(
            [exporter, f"--web.listen-address=127.0.0.1:{port}",
             "--collector.disable-defaults", "--collector.textfile",
             f"--collector.textfile.directory={folder}"],
            stdout=log, stderr=subprocess.STDOUT)
        try:
            yield f"http://127.0.0.1:{port}/metrics"
        finally:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def scrape(url, timeout=30):
    """The exporter's samples as {(name, frozenset of labels): value}, once it answers."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with _opener.open(url, timeout=5) as response:
                body = response.read().decode("utf-8")
            break
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)
    return {(s.name, frozenset(s.labels.items())): s.value
            for family in text_string_to_metric_families(body) for s in family.samples}
