"""lanterix-check --listen against clients that misbehave, while its checks go on: a
request line or header field over the limit gets 431, garbage 400, a request with a body
413, each followed by a closed connection; a client that trickles its request or sends
nothing is disconnected within the time a head may take; many more connections than
--max-connections, all idle, do not keep a real scrape out; meanwhile every check goes on,
and once the clients are gone the server holds no more descriptors than before.
Runs inside a network namespace of its own with its own DNS server (in_netns.sh).
Usage: in_netns.sh run_python.sh check_listen_limits.py LANTERIX_CHECK_PROGRAM"""

import os
import socket
import sys
import tempfile
import threading
import time

from listening import get, host_line, listening, silent_link, wait_for
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
MAX_CONNECTIONS = 8
# How long a request's head may take to arrive (HttpLimits::headTime), and a margin.
HEAD_TIME = 10.0
MARGIN = 3.0
# The line between answered and held up (no speed goal: the benchmark has those).
HELD_UP = 2.0


def exchange(address, data, timeout=HEAD_TIME + MARGIN):
    """Sends data and reads until the server closes: (the answer, whether it closed)."""
    with socket.create_connection(address, timeout=timeout) as client:
        client.sendall(data)
        answer = b""
        try:
            while chunk := client.recv(65536):
                answer += chunk
            return answer, True
        except socket.timeout:
            return answer, False
        except ConnectionResetError:
            return answer, True


def bad_requests(address):
    big = b"a" * 9000
    cases = [
        ("a request line over the limit", b"GET /" + big + b" HTTP/1.1\r\nHost: x\r\n\r\n", 431),
        ("a header field over the limit", b"GET /metrics HTTP/1.1\r\nX-Big: " + big + b"\r\n\r\n",
         431),
        ("many header fields", b"GET /metrics HTTP/1.1\r\n" +
         b"".join(b"X-%d: %s\r\n" % (n, b"b" * 100) for n in range(100)) + b"\r\n", 431),
        ("not HTTP", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03garbage\r\n\r\n", 400),
        ("a header line without a colon", b"GET /metrics HTTP/1.1\r\nHost x\r\n\r\n", 400),
        ("a request with a body", b"GET /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 413),
        ("a chunked body", b"POST /metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
         b"5\r\nhello\r\n0\r\n\r\n", 413),
    ]
    for what, data, expected in cases:
        answer, closed = exchange(address, data)
        status = answer.split(b" ", 2)[1] if answer.startswith(b"HTTP/1.") else answer[:40]
        if status != str(expected).encode() or not closed:
            fail(f"{what}: answer {status!r}, connection {'closed' if closed else 'left open'}")
        else:
            print(f"ok   {what}: {expected}, then closed")


def slow_client(address, results, name, trickle):
    """Connects, then sends a request's head a byte at a time (trickle) or nothing; notes
    how long the server took to close the connection."""
    began = time.monotonic()
    data = b"GET /metrics HTTP/1.1\r\nHost: x\r\n" + b"X-Slow: " + b"s" * 200
    closed = False
    with socket.create_connection(address, timeout=HEAD_TIME + MARGIN) as client:
        try:
            for byte in data if trickle else []:
                client.sendall(bytes([byte]))
                time.sleep(0.2)
            closed = client.recv(1) == b""
        except (ConnectionResetError, BrokenPipeError):
            closed = True
        except socket.timeout:
            pass
    results[name] = (closed, time.monotonic() - began)


def idle_crowd(address, count):
    sockets = [socket.create_connection(address, timeout=5) for _ in range(count)]
    return sockets


def checks_done(address):
    for line in get(address, "/metrics")[2].decode().splitlines():
        if line.startswith("lanterix_exporter_checks_total "):
            return float(line.split()[1])
    return 0


def open_descriptors(process):
    return len(os.listdir(f"/proc/{process.pid}/fd"))


def main():
    silent_link()
    with tempfile.TemporaryDirectory(prefix="lanterix-limits-") as folder:
        network = os.path.join(folder, "network.nwd")
        with open(network, "w") as out:
            out.write("Limits test\nDNS=127.0.0.1\n" + host_line("loop", "127.0.0.1", "answers") +
                      host_line("quiet", "198.18.50.2", "never answers"))
        arguments = ["--watch", "1", f"--max-connections={MAX_CONNECTIONS}", network]
        with listening(PROGRAM, arguments, os.path.join(folder, "log")) as (process, address):
            wait_for("first check", lambda: checks_done(address) >= 1, 30)
            descriptors = open_descriptors(process)
            checks_before = checks_done(address)

            # The slow clients first, alone: a crowd would take their slots sooner.
            results = {}
            slow = [threading.Thread(target=slow_client, args=(address, results, name, trickle))
                    for name, trickle in (("trickling", True), ("silent", False))]
            for thread in slow:
                thread.start()
            bad_requests(address)
            began = time.monotonic()
            status = get(address, "/metrics")[0]
            if status != 200 or time.monotonic() - began > HELD_UP:
                fail(f"a scrape beside slow clients: status {status}")
            for thread in slow:
                thread.join()
            for name, (closed, after) in sorted(results.items()):
                if not closed or not HEAD_TIME - 1 < after < HEAD_TIME + MARGIN:
                    fail(f"a {name} client: {'closed' if closed else 'not closed'} "
                         f"after {after:.1f} s")
                else:
                    print(f"ok   a {name} client: disconnected after {after:.1f} s")

            crowd = idle_crowd(address, 5 * MAX_CONNECTIONS)
            time.sleep(0.5)
            began = time.monotonic()
            status = get(address, "/metrics", timeout=HEAD_TIME + MARGIN)[0]
            took = time.monotonic() - began
            if status != 200 or took > HELD_UP:
                fail(f"a scrape among {len(crowd)} idle connections: status {status} "
                     f"after {took:.1f} s")
            else:
                print(f"ok   a scrape among {len(crowd)} idle connections (at most "
                      f"{MAX_CONNECTIONS} served): answered after {took * 1000:.0f} ms")
            for client in crowd:
                client.close()

            checks_after = checks_done(address)
            if checks_after < checks_before + 2:
                fail(f"the checks stalled: {checks_before:.0f} before, {checks_after:.0f} after")
            else:
                print(f"ok   the checks went on: {checks_after - checks_before:.0f} meanwhile")
            if wait_for("descriptors given back",
                        lambda: open_descriptors(process) <= descriptors, 10):
                print(f"ok   descriptors given back ({descriptors})")
    finish()


if __name__ == "__main__":
    main()
