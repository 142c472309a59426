"""lanterix-check's notifications in a network namespace of its own (in_netns.sh), hosts
coming and going as their addresses (10.77.x.y) are added to and removed from its
loopback, the receivers (receivers.py) on its 127.0.0.1:
- thirty hosts and their gateway going at once give exactly one message per channel
  (ntfy, Gotify, a webhook, e-mail), the gateway told first with the thirty below it;
- a host that goes and comes back within the gathering time under --watch gives one
  message, which tells both;
- a channel that never answers holds up neither the rounds of --watch nor the other
  channel (what it costs a check is measured by bench/notify/run.sh), is reported once,
  and its message still waiting when the program ends is named.
Usage: in_netns.sh run_python.sh check_notify.py LANTERIX_CHECK_PROGRAM"""

import datetime
import email
import email.policy
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from verdict import fail, finish  # noqa: E402
from receivers import HttpReceiver, MailReceiver, SilentServer  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
WORK = tempfile.mkdtemp(prefix="lanterix-notify-lab-")
ENVIRONMENT = dict(os.environ, TZ="UTC")


def write(name, text, mode=0o600):
    path = os.path.join(WORK, name)
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, mode)
    return path


def description(name, hosts):
    lines = ["Lab", "DNS=127.0.0.1"] + [f"{host:<16}{address}" for host, address in hosts]
    return write(name, "\n".join(lines) + "\n")


def addresses(verb, hosts):
    for _, address in hosts:
        subprocess.run(["ip", "addr", verb, f"{address}/32", "dev", "lo"], check=True)


def run(arguments):
    return subprocess.run([PROGRAM, "--quiet", *arguments], capture_output=True, text=True,
                          timeout=120, env=ENVIRONMENT, cwd=WORK)


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def check_thirty_hosts_going():
    what = "thirty hosts and the gateway going at once"
    hosts = [("gateway", "10.77.0.1")] + [(f"h{n:02}", f"10.77.1.{n}") for n in range(1, 31)]
    nwd = description("office.nwd", hosts)
    http = HttpReceiver()
    mail = MailReceiver()
    notifications = write("notifications", "\n".join([
        f"ntfy://127.0.0.1:{http.port}/lab token=tk_lab",
        f"gotify://127.0.0.1:{http.port}/AppToken",
        f"http://127.0.0.1:{http.port}/hook",
        f"smtp://127.0.0.1:{mail.port}/?to=admin@example.org",
        "via=gateway",
    ]) + "\n")
    common = ["--history=" + os.path.join(WORK, "office.sqlite"), "--gone-after=1",
              "--notify-file=" + notifications, "-f", "json", nwd]
    addresses("add", hosts)
    first = run(common)
    addresses("del", hosts)
    second = run(common)
    http.close()
    mail.close()
    if first.returncode != 0 or second.returncode != 1 or first.stderr or second.stderr:
        fail(f"{what}: statuses {first.returncode} and {second.returncode}: "
             f"{first.stderr!r} {second.stderr!r}")
    paths = sorted(path for _, path, _, _ in http.requests)
    if paths != ["/", "/hook", "/message"] or len(mail.messages) != 1:
        fail(f"{what}: requests to {paths} and {len(mail.messages)} e-mails, not one each")
        return
    title = "31 went on Lab"
    for _, path, _, body in http.requests:
        got = json.loads(body)
        if got["title"] != title:
            fail(f"{what}: {path} got the title {got['title']!r}")
        if path == "/hook":
            causes = [change["cause"] for change in got["changes"]]
            lines = got["message"].splitlines()
            if len(got["changes"]) != 31 or causes.count("10.77.0.1") != 30:
                fail(f"{what}: the webhook's changes {got['changes']!r}")
            if lines[0] != "gateway went, and with it 30 hosts" or len(lines) != 31 or \
                    not all(line.startswith("  h") for line in lines[1:]):
                fail(f"{what}: the text {got['message']!r}")
    subject = email.message_from_bytes(mail.messages[0][2], policy=email.policy.default)["Subject"]
    if subject != title:
        fail(f"{what}: the e-mail's subject {subject!r}")
    print(f"ok   {what}: one message per channel, the gateway first")


class Watch:
    """lanterix-check --watch, its standard output read line by line as it comes."""

    def __init__(self, arguments):
        self.lines = []
        self.process = subprocess.Popen([PROGRAM, "--quiet", *arguments], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=ENVIRONMENT,
                                        cwd=WORK)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line)

    def printed(self, text):
        return any(text in line for line in self.lines)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        _, err = self.process.communicate(timeout=30)
        return err


def check_flapping_within_the_gathering_time():
    what = "a host flapping within the gathering time"
    hosts = [("flapper", "10.77.2.1")]
    nwd = description("flap.nwd", hosts)
    http = HttpReceiver()
    notifications = write("flap-notifications", f"http://127.0.0.1:{http.port}/hook\ngather=6\n")
    addresses("add", hosts)
    watch = Watch(["--watch=0.5", "--history=" + os.path.join(WORK, "flap.sqlite"),
                   "--gone-after=1", "--notify-file=" + notifications, nwd])
    went = wait_for(lambda: watch.printed("Lab") and len(watch.lines) > 1, 20)
    addresses("del", hosts)
    went = went and wait_for(lambda: watch.printed(" went "), 20)
    addresses("add", hosts)
    came = wait_for(lambda: watch.printed(" came "), 20)
    wait_for(lambda: http.requests, 10)
    time.sleep(3)  # long enough for a second message, were one sent
    err = watch.stop()
    http.close()
    if not (went and came):
        fail(f"{what}: the host did not go and come back: {watch.lines!r} {err!r}")
        return
    if len(http.requests) != 1:
        fail(f"{what}: {len(http.requests)} messages, not one")
        return
    got = json.loads(http.requests[0][3])
    kinds = [(change["kind"], change["address"]) for change in got["changes"]]
    if kinds != [("went", "10.77.2.1"), ("came", "10.77.2.1")] or got["title"] != "1 went, 1 came on Lab":
        fail(f"{what}: the message told {got['title']!r} {kinds!r}")
    else:
        print(f"ok   {what}: one message, telling both")


def rounds_of(lines):
    return [json.loads(line) for line in lines if line.startswith("{")]


def started_of(report):
    return datetime.datetime.fromisoformat(report["started"])


def check_channel_that_never_answers():
    what = "a channel that never answers"
    hosts = [(f"s{n}", f"10.77.3.{n}") for n in range(1, 4)]
    nwd = description("silent.nwd", hosts)
    silent = SilentServer()
    http = HttpReceiver()
    notifications = write("silent-notifications", f"http://127.0.0.1:{silent.port}/never\n"
                                                  f"http://127.0.0.1:{http.port}/hook\ngather=0\n")
    addresses("add", hosts)

    watch = Watch(["--watch=1", "-f", "json", "--gone-after=1",
                   "--history=" + os.path.join(WORK, "silent.sqlite"),
                   "--notify-file=" + notifications, nwd])
    wait_for(lambda: len(rounds_of(watch.lines)) >= 2, 30)
    addresses("del", hosts[:1])  # went: a message to both channels
    wait_for(lambda: len(rounds_of(watch.lines)) >= 9, 30)
    addresses("add", hosts[:1])
    err = watch.stop()
    with_silent = rounds_of(watch.lines)
    good_channel = len(http.requests)
    silent.close()
    http.close()
    gaps = [(started_of(b) - started_of(a)).total_seconds() for a, b in zip(with_silent, with_silent[1:])]
    # The channel hangs for 10 s; rounds a second apart show that nothing waited for it.
    if len(with_silent) < 9 or max(gaps) > 2:
        fail(f"{what}: the rounds of --watch were held up: {len(with_silent)} rounds, gaps {gaps}")
    elif good_channel != 1:
        fail(f"{what}: the other channel got {good_channel} messages, not 1")
    elif f"{silent.port}/never: not sent: " not in err or \
            f"{silent.port}/never: a message about changes was not sent before the program ended" not in err:
        fail(f"{what}: standard error said {err!r}")
    else:
        print(f"ok   {what}: rounds every {max(gaps):.2f} s at most, the other channel served")


check_thirty_hosts_going()
check_flapping_within_the_gathering_time()
check_channel_that_never_answers()
finish()
