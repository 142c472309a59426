"""lanterix-check's notifications in a network namespace of its own (in_netns.sh), hosts
coming and going as their addresses (10.77.x.y) are added to and removed from its
loopback, the receivers (receivers.py) on its 127.0.0.1:
- thirty hosts and their gateway going at once give exactly one message per channel
  (ntfy, Gotify, a webhook, e-mail), the gateway told first with the thirty below it;
- a host that goes and comes back within the gathering time under --watch gives one
  message, which tells both;
- a channel that never answers holds up neither the rounds of --watch nor the other
  channel (what it costs a check is measured by bench/notify/run.sh), is reported once,
  and its message still waiting when the program ends is named;
- a channel that is down gets every message once it is back, in order, also when the
  program was restarted in between (one-shot runs and a --watch stopped): the messages
  wait in the history's outbox, and the failure is said once in all the runs (retry=1
  stands in for the real waits).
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
    # The channel hangs for 10 s: a round that waited for it would start 10 s after the one
    # before. Gaps well under that (rounds are a second apart, more on a busy machine) show
    # that nothing waited.
    if len(with_silent) < 9 or max(gaps) > 5:
        fail(f"{what}: the rounds of --watch were held up: {len(with_silent)} rounds, gaps {gaps}")
    elif good_channel != 1:
        fail(f"{what}: the other channel got {good_channel} messages, not 1")
    elif f"{silent.port}/never: not sent: " not in err or \
            f"{silent.port}/never: messages about changes wait in the history's outbox for the next run" \
            not in err:
        fail(f"{what}: standard error said {err!r}")
    else:
        print(f"ok   {what}: rounds every {max(gaps):.2f} s at most, the other channel served")


def check_down_channel_across_restarts():
    what = "a channel down across restarts"
    hosts = [("d1", "10.77.5.1"), ("d2", "10.77.5.2")]
    nwd = description("down.nwd", hosts)
    http = HttpReceiver(answers={"/hook": (503, b"down")})
    notifications = write("down-notifications",
                          f"http://127.0.0.1:{http.port}/hook\ngather=0\nretry=1\n")
    common = ["--history=" + os.path.join(WORK, "down.sqlite"), "--gone-after=1",
              "--notify-file=" + notifications, nwd]
    addresses("add", hosts)
    run(common)
    addresses("del", hosts[:1])
    went = run(common)  # d1 went: its message fails and waits
    watch = Watch(["--watch=0.5", *common])
    wait_for(lambda: watch.printed("Lab") and len(watch.lines) > 1, 20)  # its first round
    addresses("add", hosts[:1])
    came = wait_for(lambda: any(" came " in line and "10.77.5.1" in line for line in watch.lines), 30)
    addresses("del", hosts[1:])
    went_too = wait_for(lambda: any(" went " in line and "10.77.5.2" in line for line in watch.lines), 30)
    watch_err = watch.stop()
    http.answers = {}  # back up
    down_tries = len(http.requests)
    runs = []
    while len(http.requests) == down_tries and len(runs) < 60:
        runs.append(run(common))  # a one-shot run, as under a timer, until the retry is due
        time.sleep(0.5)
    sent = [body for _, _, _, body in http.requests[down_tries:]]
    runs.append(run(common))  # nothing more: every message went once
    addresses("del", hosts[:1])
    http.close()
    got = [(change["kind"], change["address"]) for body in sent for change in json.loads(body)["changes"]]
    expected = [("went", "10.77.5.1"), ("came", "10.77.5.1"), ("went", "10.77.5.2")]
    said = went.stderr + watch_err + "".join(r.stderr for r in runs)
    if not (came and went_too):
        fail(f"{what}: the hosts did not change under --watch: {watch.lines!r} {watch_err!r}")
    elif len(http.requests) != down_tries + len(sent) or got != expected:
        fail(f"{what}: the channel got {got!r} in {len(sent)} messages, not {expected!r}")
    elif "not sent: answered HTTP 503" not in went.stderr or said.count("not sent") != 1 or \
            "wait in the history's outbox for the next run" not in went.stderr or \
            "/hook: sent again" not in said:
        fail(f"{what}: standard error said {said!r}")
    else:
        print(f"ok   {what}: {len(sent)} message(s) telling all {len(got)} changes in order, "
              f"after {down_tries} failed tries and {len(runs)} runs")


check_thirty_hosts_going()
check_flapping_within_the_gathering_time()
check_channel_that_never_answers()
check_down_channel_across_restarts()
finish()
