"""Notifications' channels against real receivers on loopback (receivers.py): what
lanterix-check --notify-test and a composed message (notify_sample) send to ntfy, Gotify,
a webhook and e-mail, read with Python's json and email parsers; channels that fail (an
HTTP error, a refused connection, one that never answers, a password with no STARTTLS on
offer, a certificate not trusted after STARTTLS) are each reported in their line without
holding up the others; a notifications file with a secret that others can read is refused;
no secret is ever printed.
Usage: run_python.sh check_channels.py LANTERIX_CHECK_PROGRAM NOTIFY_SAMPLE_PROGRAM"""

import email
import email.policy
import json
import logging
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from verdict import fail, finish  # noqa: E402
from receivers import HttpReceiver, MailReceiver, SilentServer, closed_port  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
SAMPLE = os.path.abspath(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="lanterix-notify-")
SECRETS = ["tk_hunter2", "AppTok3n", "hunter3", "tk_hunter4", "hunter5"]
TEST_TITLE = "Lanterix test message"


def check(condition, message):
    if not condition:
        fail(message)


def no_secret_in(what, text):
    for secret in SECRETS:
        check(secret not in text, f"{what} shows the secret {secret}: {text!r}")


def notifications_file(lines, mode=0o600):
    path = os.path.join(WORK, f"notifications-{len(os.listdir(WORK))}")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    os.chmod(path, mode)
    return path


def run(*arguments, **settings):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, timeout=60,
                          **settings)


def mail_of(content):
    return email.message_from_bytes(content, policy=email.policy.default)


def check_test_messages(http, mail, tls_mail):
    silent = SilentServer()
    refused = closed_port()
    lines = [
        f"ntfy://127.0.0.1:{http.port}/office token=tk_hunter2",
        f"gotify://127.0.0.1:{http.port}/AppTok3n",
        f"http://127.0.0.1:{http.port}/hook?key=hunter3",
        f"smtp://127.0.0.1:{mail.port}/?to=ann@example.org,bob@example.org&from=lan@example.org",
        f"http://127.0.0.1:{http.port}/fail token=tk_hunter4",
        f"http://127.0.0.1:{silent.port}/never",
        f"http://127.0.0.1:{refused}/refused",
        f"smtp://alerts@127.0.0.1:{mail.port}/?to=ann@example.org password=hunter5",
        f"smtp://127.0.0.1:{tls_mail.port}/?to=ann@example.org",
    ]
    began = time.monotonic()
    done = run("--notify-test", "--notify-file=" + notifications_file(lines))
    took = time.monotonic() - began
    silent.close()
    no_secret_in("--notify-test", done.stdout + done.stderr)
    check(done.returncode == 1, f"--notify-test with failing channels: status {done.returncode}")
    # Every channel at once: the one that never answers costs its 10 s, not the others'.
    check(9 <= took < 14, f"--notify-test took {took:.1f} s, not its 10 s limit")
    got = done.stdout.splitlines()
    expected = [
        (f"ntfy://127.0.0.1:{http.port}/office: sent", True),
        (f"gotify://127.0.0.1:{http.port}/***: sent", True),
        (f"http://127.0.0.1:{http.port}/hook?***: sent", True),
        (f"smtp://127.0.0.1:{mail.port}/?to=ann@example.org,bob@example.org: sent", True),
        (f"http://127.0.0.1:{http.port}/fail: not sent: answered HTTP 500: token *** refused", True),
        (f"http://127.0.0.1:{silent.port}/never: not sent: Operation timed out", False),
        (f"http://127.0.0.1:{refused}/refused: not sent: Failed to connect", False),
        (f"smtp://alerts@127.0.0.1:{mail.port}/?to=ann@example.org: not sent: STARTTLS", False),
        (f"smtp://127.0.0.1:{tls_mail.port}/?to=ann@example.org: not sent: SSL", False),
    ]
    check(len(got) == len(expected), f"--notify-test printed {got!r}")
    for line, (want, whole) in zip(got, expected):
        check(line == want if whole else line.startswith(want), f"--notify-test: {line!r}, not {want!r}")

    by_path = {path: (headers, body) for _, path, headers, body in http.requests}
    headers, body = by_path.get("/", ({}, b"{}"))
    published = json.loads(body)
    check(published == {"topic": "office", "title": TEST_TITLE, "message": published.get("message")}
          and "A test of this channel from lanterix-check on " in published["message"],
          f"ntfy got {published!r}")
    check(headers.get("Authorization") == "Bearer tk_hunter2", f"ntfy's token: {headers!r}")
    headers, body = by_path.get("/message", ({}, b"{}"))
    check(headers.get("X-Gotify-Key") == "AppTok3n", f"Gotify's token: {headers!r}")
    check(json.loads(body).get("title") == TEST_TITLE, f"Gotify got {body!r}")
    headers, body = by_path.get("/hook?key=hunter3", ({}, b"{}"))
    check(json.loads(body).get("changes") == [], f"the webhook got {body!r}")
    check(headers.get("Content-Type", "").startswith("application/json"), f"webhook: {headers!r}")

    # The plain server took exactly the message without a password; the password never
    # went out without TLS, and nothing went to the STARTTLS server in the clear.
    check(len(mail.messages) == 1, f"the plain e-mail server got {len(mail.messages)} messages")
    check(not tls_mail.messages, "the STARTTLS server got a message without TLS")
    if mail.messages:
        sender, recipients, content = mail.messages[0]
        message = mail_of(content)
        check(sender == "lan@example.org" and recipients == ["ann@example.org", "bob@example.org"],
              f"e-mail envelope {sender!r} {recipients!r}")
        check(message["Subject"] == TEST_TITLE, f"e-mail subject {message['Subject']!r}")
        check(message["Auto-Submitted"] == "auto-generated", "e-mail without Auto-Submitted")
        check("A test of this channel" in message.get_content(), f"e-mail text {message.get_content()!r}")


def check_composed_message(http, mail):
    """A round with a gateway that went with two hosts of hostile names, through a webhook
    and e-mail: parsed, the changes are all there, the cause first, no line broken."""
    http.requests.clear()
    mail.messages.clear()
    for line in (f"http://127.0.0.1:{http.port}/composed",
                 f"smtp://127.0.0.1:{mail.port}/?to=ann@example.org"):
        done = subprocess.run([SAMPLE, line], capture_output=True, text=True, timeout=30,
                              env=dict(os.environ, TZ="UTC"))
        check(done.returncode == 0 and done.stdout == "sent\n", f"notify_sample {line}: {done!r}")
    if len(http.requests) != 1 or len(mail.messages) != 1:
        fail(f"the composed message reached {len(http.requests)} webhooks and {len(mail.messages)} mailboxes")
        return
    payload = json.loads(http.requests[0][3])
    title = "3 went, 1 came on Office \"HQ\" \u00fc\u2028"
    check(payload["title"] == title, f"webhook title {payload['title']!r}")
    changes = payload["changes"]
    check([c["address"] for c in changes] == ["10.0.0.9", "10.0.1.1", "10.0.1.2", "10.0.0.1"],
          f"webhook changes {changes!r}")
    check([c["cause"] for c in changes] == [None, "10.0.0.1", "10.0.0.1", None],
          f"webhook causes {[c['cause'] for c in changes]!r}")
    check(changes[1]["name"] == "a\rb\nc\x1b[2J" and changes[2]["name"] == "\ufffd\ufffd bad",
          f"webhook names {changes[1]['name']!r} {changes[2]['name']!r}")
    check(changes[0]["macAddress"] == "00:11:22:33:44:55" and changes[1]["macAddress"] is None,
          "webhook MAC addresses")
    check(changes[0]["at"] == "2026-03-02T10:00:00.000+00:00", f"webhook time {changes[0]['at']!r}")
    text = payload["message"]
    lines = text.splitlines()
    check(lines[0] == "gateway went, and with it 2 hosts" and len(lines) == 4
          and lines[1].startswith("  a\ufffdb\ufffdc\ufffd[2J (10.0.1.1) went at 10:00:00")
          and lines[3] == "printer (10.0.0.9) came at 10:00:00", f"webhook text {text!r}")
    message = mail_of(mail.messages[0][2])
    check(message["Subject"] == title, f"e-mail subject {message['Subject']!r}")
    check(message.get_content().replace("\r\n", "\n") == text, f"e-mail text {message.get_content()!r}")


def check_refused_files():
    secret = notifications_file(["ntfy://127.0.0.1:1/office token=tk_hunter2"], mode=0o644)
    done = run("--notify-test", "--notify-file=" + secret)
    check(done.returncode == 2 and done.stdout == "" and done.stderr ==
          f"lanterix-check: Cannot read the notifications file, which holds a token or password, "
          f"from \"{secret}\": its group and all others may read it; make it readable by its "
          f"owner only (chmod 600 {secret})\n", f"a shared secret: {done!r}")
    broken = notifications_file(["ntfys://127.0.0.1/ token=tk_hunter2"])
    done = run("--notify-test", "--notify-file=" + broken)
    check(done.returncode == 2 and done.stderr == f"lanterix-check: {broken}:1: ntfy://HOST/TOPIC: "
          "the URL names no topic\n", f"a broken line: {done!r}")
    home = os.path.join(WORK, "config")
    done = run("--notify-test", env=dict(os.environ, XDG_CONFIG_HOME=home))
    check(done.returncode == 2 and done.stderr == f"lanterix-check: {home}/lanterix/notifications: "
          "cannot be read: No such file or directory\n", f"no notifications file: {done!r}")
    done = run("--notify-test", "office.nwd")
    check(done.returncode == 2 and "--notify-test sends a test message and checks nothing" in done.stderr,
          f"--notify-test with a file: {done!r}")


def main():
    # aiosmtpd logs the refused handshake after STARTTLS, which is what this test wants.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    http = HttpReceiver({"/fail": (500, b"token tk_hunter4 refused\nmore")})
    mail = MailReceiver()
    tls_mail = MailReceiver(WORK, tls=True)
    try:
        check_test_messages(http, mail, tls_mail)
        check_composed_message(http, mail)
        check_refused_files()
    finally:
        http.close()
        mail.close()
        tls_mail.close()
    finish()


main()
