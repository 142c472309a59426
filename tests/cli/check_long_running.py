"""lanterix-check as a program that runs for months. Runs inside a network namespace of
its own with its own DNS server (in_netns.sh), checking loopback addresses:
- --watch reads the description file again when it has changed; a file gone wrong or
  gone is reported once, and the hosts read before are checked meanwhile;
- results that cannot be written after the first check are reported and written again
  later, while a first check that cannot be written ends the program with 2;
- --watch with more seconds than a timer of 32-bit milliseconds holds (24.8 days) waits
  quietly for the next check;
- started with its standard streams closed, it still works and writes its results;
- a reader that closes the pipe of standard output ends it quietly, as SIGPIPE would.
No interpreter or tool is left behind by any of them.
Usage: in_netns.sh run_python.sh check_long_running.py LANTERIX_CHECK_PROGRAM"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from leftovers import TOOL_NAMES, left_behind, namespace_id
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
HERE = namespace_id()
# Seconds that, as milliseconds, exceed the largest 32-bit number.
BEYOND_32_BIT_MILLISECONDS = 2_200_000


def write_hosts(path, addresses):
    """A description file of the given loopback addresses, replaced whole."""
    with open(path + ".new", "w") as out:
        out.write("Watched\nDNS=127.0.0.1\n")
        for n, address in enumerate(addresses, 1):
            out.write(f"{'host-' + str(n):<16}{address:<16}\n")
    os.replace(path + ".new", path)


def report(path):
    """The JSON report at path, or None while there is none."""
    try:
        with open(path) as text:
            return json.load(text)
    except (OSError, ValueError):
        return None


def wait_until(what, condition, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    fail(f"{what}: not within {timeout} s")
    return False


def is_json(text):
    try:
        json.loads(text)
        return True
    except ValueError:
        return False


def addresses_in(path):
    found = report(path)
    return [host["address"] for host in found["hosts"]] if found else None


def start(arguments, **options):
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    return subprocess.Popen([PROGRAM, *arguments], text=True, **options)


def interrupt(process):
    """SIGINT, and what the program then printed on standard error."""
    process.send_signal(signal.SIGINT)
    _, err = process.communicate(timeout=30)
    return err


def judge(what, good, problem, success):
    """One verdict: success when good, else problem as a failure."""
    if good:
        print(f"ok   {what}: {success}")
    else:
        fail(f"{what}: {problem}")


def expect_nothing_left(what):
    left = left_behind(HERE, TOOL_NAMES)
    judge(f"{what}, afterwards", not left, f"processes left behind: {left}", "no process left")


def watch_reads_the_changed_file(folder):
    what = "--watch reads the changed file"
    path = os.path.join(folder, "watched.nwd")
    output = os.path.join(folder, "report.json")
    write_hosts(path, ["127.0.0.1", "127.0.0.2"])
    process = start(["-w", "0.2", "-f", "json", "-o", output, path])
    wait_until(f"{what}: first report", lambda: addresses_in(output) == ["127.0.0.1", "127.0.0.2"])
    write_hosts(path, ["127.0.0.1", "127.0.0.2", "127.0.0.3"])
    three = ["127.0.0.1", "127.0.0.2", "127.0.0.3"]
    wait_until(f"{what}: a host added", lambda: addresses_in(output) == three)
    # Gone wrong, then gone: said once each, and the last good hosts are checked on.
    with open(path, "a") as out:
        out.write(f"{'bad':<16}127.0.0.256\n")
    time.sleep(1.2)
    os.remove(path)
    started = report(output)["started"]
    wait_until(f"{what}: checks go on without the file",
               lambda: report(output)["started"] != started)
    time.sleep(1.2)
    checked = addresses_in(output)
    judge(f"{what}, gone wrong and gone", checked == three, f"checked {checked}",
          "the hosts read before checked")
    write_hosts(path, ["127.0.0.4"])
    wait_until(f"{what}: the file back", lambda: addresses_in(output) == ["127.0.0.4", "127.0.0.1"])
    err = interrupt(process)
    lines = err.splitlines()
    expected = [f'lanterix-check: {path}:6:17: "127.0.0.256" is not an IPv4 address',
                f'lanterix-check: Cannot open file "{path}": No such file or directory']
    said_once = len(lines) == 2 and all(map(str.startswith, lines, expected))
    judge(what, process.returncode == 0 and said_once,
          f"exit status {process.returncode}; standard error {lines!r}, not one line each "
          f"starting {expected!r}",
          f"each fault said once: {lines}")
    expect_nothing_left(what)


def watch_writes_again_after_a_failure(folder, example):
    what = "--watch writes again after a failure"
    subfolder = os.path.join(folder, "reports")
    os.mkdir(subfolder)
    output = os.path.join(subfolder, "report.json")
    complaint = f"lanterix-check: Cannot write {output}: No such file or directory"
    # Standard error goes to a file, so that the folder stays away until a round said it
    # could not write, however long a round takes on a busy machine.
    errors = os.path.join(folder, "write-failure.err")
    with open(errors, "w") as err_file:
        process = start(["-w", "0.2", "-f", "json", "-o", output, example], stderr=err_file)
    wait_until(f"{what}: first report", lambda: report(output) is not None)
    shutil.rmtree(subfolder)
    said = lambda: complaint in open(errors).read()
    wait_until(f"{what}: the failed write said", said, timeout=60)
    os.mkdir(subfolder)
    wait_until(f"{what}: report written again", lambda: report(output) is not None, timeout=60)
    interrupt(process)
    with open(errors) as err_file:
        lines = err_file.read().splitlines()
    judge(what, process.returncode == 0 and lines and all(line == complaint for line in lines),
          f"exit status {process.returncode}, standard error {lines!r}, not 0 and only "
          f"{complaint!r}",
          f"{len(lines)} failed writes said, then written again, exit status 0")
    expect_nothing_left(what)


def first_check_unwritable(example):
    what = "--watch whose first results cannot be written"
    with open("/dev/full", "w") as full:
        done = subprocess.run([PROGRAM, "-w", "1", example], stdout=full,
                              stderr=subprocess.PIPE, text=True, timeout=60)
    complaint = "lanterix-check: cannot write to standard output: No space left on device\n"
    judge(what, done.returncode == 2 and done.stderr == complaint,
          f"exit status {done.returncode}, standard error {done.stderr!r}",
          f"exit status 2, {done.stderr.strip()!r}")


def watch_beyond_32_bit_milliseconds(folder, example):
    what = f"--watch {BEYOND_32_BIT_MILLISECONDS}"
    output = os.path.join(folder, "long.json")
    process = start(["-w", str(BEYOND_32_BIT_MILLISECONDS), "-f", "json", "-o", output, example])
    wait_until(f"{what}: first report", lambda: report(output) is not None)
    time.sleep(1)
    waiting = process.poll() is None
    err = interrupt(process)
    judge(what, waiting and process.returncode == 0 and not err,
          f"waiting {waiting}, exit status {process.returncode}, standard error {err!r}",
          "waits quietly for the next check, ends with the last status")


def closed_standard_streams(folder, example):
    def closing(*fds):
        return lambda: [os.close(fd) for fd in fds]

    done = subprocess.run([PROGRAM, "-f", "json", example], stdout=None, stderr=subprocess.PIPE,
                          text=True, timeout=60, preexec_fn=closing(0, 1))
    judge("standard input and output closed", done.returncode == 0 and not done.stderr,
          f"exit status {done.returncode}, standard error {done.stderr!r}",
          "exit status 0, nothing said")
    output = os.path.join(folder, "closed.json")
    done = subprocess.run([PROGRAM, "-f", "json", "-o", output, example], stdout=None,
                          stderr=None, timeout=60, preexec_fn=closing(0, 1, 2))
    hosts = addresses_in(output)
    judge("every standard stream closed", done.returncode == 0 and hosts and len(hosts) == 3,
          f"exit status {done.returncode}, hosts in the report {hosts}",
          "exit status 0, the report written whole")
    expect_nothing_left("standard streams closed")


def reader_closes_the_pipe(example):
    what = "the reader of standard output goes"
    process = start(["-w", "1", "-f", "json", example])
    first = process.stdout.readline()
    process.stdout.close()  # as "| head -1" does
    process.wait(timeout=30)
    err = process.stderr.read()
    judge(what, is_json(first) and process.returncode == -signal.SIGPIPE and not err,
          f"first line {first!r}, exit status {process.returncode}, standard error {err!r}",
          "ended by SIGPIPE, nothing said")
    expect_nothing_left(what)


def main():
    example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                           "loopback.nwd")
    with tempfile.TemporaryDirectory(prefix="lanterix-check-long-") as folder:
        watch_reads_the_changed_file(folder)
        watch_writes_again_after_a_failure(folder, example)
        first_check_unwritable(example)
        watch_beyond_32_bit_milliseconds(folder, example)
        closed_standard_streams(folder, example)
        reader_closes_the_pipe(example)
    finish()


main()
