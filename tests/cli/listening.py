"""lanterix-check --listen for the tests: started on a port the system picks, its address
read from the line it writes on standard error, and stopped afterwards; and plain HTTP
requests to it over loopback, never through a proxy named in the environment."""

import contextlib
import http.client
import re
import subprocess
import time

from verdict import fail


def silent_link():
    """198.18.50.0/24 on a veth pair in this namespace, where nobody answers: pings there
    keep a check busy for seconds."""
    for command in (["link", "add", "silent0", "type", "veth", "peer", "name", "silent1"],
                    ["addr", "add", "198.18.50.1/24", "dev", "silent0"],
                    ["link", "set", "silent0", "up"], ["link", "set", "silent1", "up"]):
        subprocess.run(["ip", *command], check=True)


def host_line(name, address, description):
    return f"{name:<16}{address:<16}{description}\n"


@contextlib.contextmanager
def listening(program, arguments, log_path, prefix=()):
    """Runs program --listen=0 ARGUMENTS (after prefix, such as ip netns exec NAME, which
    keeps the process); yields (process, (host, port)) once it listens. Its standard error
    goes to log_path; it is ended with SIGTERM afterwards if still running."""
    with open(log_path, "w") as log:
        process = subprocess.Popen([*prefix, program, "--listen=0", *arguments],
                                   stdout=subprocess.DEVNULL, stderr=log)
    try:
        address = None
        deadline = time.monotonic() + 20
        while address is None and time.monotonic() < deadline and process.poll() is None:
            with open(log_path) as log:
                found = re.search(r"serving http://127\.0\.0\.1:(\d+)/", log.read())
            if found:
                address = ("127.0.0.1", int(found.group(1)))
            else:
                time.sleep(0.05)
        if address is None:
            with open(log_path) as log:
                raise RuntimeError(f"lanterix-check did not listen: {log.read()!r}")
        yield process, address
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def get(address, path, headers=None, method="GET", timeout=10):
    """(status, {header name in lower case: value}, body bytes) of one request."""
    connection = http.client.HTTPConnection(*address, timeout=timeout)
    try:
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        return (response.status, {k.lower(): v for k, v in response.getheaders()},
                response.read())
    finally:
        connection.close()


def wait_for(what, condition, timeout):
    """Calls condition until it gives a true value, which it returns; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"{what}: not within {timeout} s")
            return None
        time.sleep(0.1)
