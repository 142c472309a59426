"""The verdict of a test script: each failure printed as it is found, counted at the end."""

import json
import sys

_failures = []


def fail(message):
    print("FAIL", message)
    _failures.append(message)


def failed():
    return bool(_failures)


def finish():
    """Prints how many failures there were and exits, with 1 when there was any."""
    print(f"{len(_failures)} failures")
    sys.exit(1 if _failures else 0)


def report_of(what, done, statuses=(0,)):
    """The JSON report a finished run printed, when its status is one of statuses."""
    if done.returncode not in statuses:
        fail(f"{what}: status {done.returncode}: {done.stderr!r}")
        return None
    try:
        return json.loads(done.stdout)
    except json.JSONDecodeError as error:
        fail(f"{what}: no JSON ({error}): {done.stdout!r}")
        return None
