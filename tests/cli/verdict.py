"""The verdict of a test script: each failure printed as it is found, counted at the end."""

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
