"""Reads every output format of format_samples back with real parsers (json, csv and
prometheus_client's text parser) and compares the values with the reports it holds.
Usage: run_python.sh formats_parsed.py FORMAT_SAMPLES_PROGRAM"""

import csv
import datetime
import io
import json
import subprocess
import sys
import unicodedata

from prometheus_client.parser import text_string_to_metric_families

PROGRAM = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def text(raw):
    """What the outputs must carry for a field: invalid UTF-8 replaced by U+FFFD."""
    return None if raw is None else raw.decode("utf-8", "replace")


def host(row, name, address, description, state, mac=None, dns=None, vendor=None,
         present=None):
    return {"row": row, "name": text(name), "description": text(description),
            "address": text(address), "state": text(state),
            "present": state == b"alive" if present is None else present,
            "macAddress": text(mac), "dnsName": text(dns), "vendor": text(vendor)}


# The same reports as format_samples.cpp builds.
REPORTS = {
    "awkward": {
        "title": text(b'Lab "A", 2nd floor\\'),
        "dnsServer": "192.168.1.1",
        "started": "2024-05-01T10:00:00.250Z",
        "startedUnix": 1714557600.25,
        "durationSeconds": 4.213,
        "hosts": [
            host(1, b"router", b"192.168.1.1", b"Internet router", b"alive",
                 b"00-11-22-33-44-55", b"router.lan", b"Acme, Inc."),
            host(2, b'pc "office"', b"192.168.1.20", b"Office, 2nd floor", b"dead",
                 present=True),
            host(3, b"back\\slash", b"192.168.1.21", b"line\nbreak\r\nand\rCR", b"unknown",
                 None, b"-unknown-"),
            host(4, "Zürich 東京".encode(), b"10.0.0.1", "Käse 😀 e\u0301".encode(), None),
            host(5, b"bad\xff\xfe utf8", b"10.0.0.2",
                 b"\xe2\x82 truncated \xed\xa0\x80 surrogate \xc0\x80 overlong", b"alive",
                 b"aa-bb-cc-dd-ee-ff", b"bad\x01ctl.example", b"\x1b[31mred"),
            host(6, b"twin", b"10.0.0.3", b"nul\0byte and\ttab", b"alive"),
            host(7, b"twin", b"10.0.0.3", b"same name and address", b"dead"),
            host(8, b"", b"10.0.0.4", b"", b"weird"),
        ],
    },
    "empty": {"title": "", "dnsServer": "", "started": "1970-01-01T00:00:00.000Z",
              "startedUnix": 0.0, "durationSeconds": 0.0, "hosts": []},
}


def output(report, fmt):
    raw = subprocess.run([PROGRAM, report, fmt], check=True, capture_output=True).stdout
    try:
        return raw.decode("utf-8")  # strict: every format must be valid UTF-8
    except UnicodeDecodeError as error:
        failures.append(f"{report} {fmt}: not valid UTF-8: {error}")
        return raw.decode("utf-8", "replace")


def check_json(name, expected):
    where = f"{name} json"
    try:
        document = json.loads(output(name, "json"))
    except json.JSONDecodeError as error:
        failures.append(f"{where}: does not parse: {error}")
        return
    for key in ("title", "dnsServer", "started", "durationSeconds", "hosts"):
        check(document.get(key) == expected[key],
              f"{where}: {key} is {document.get(key)!r}, expected {expected[key]!r}")
    started = datetime.datetime.fromisoformat(document["started"].replace("Z", "+00:00"))
    check(started.timestamp() == expected["startedUnix"], f"{where}: started is another time")
    check(set(document) == {"title", "dnsServer", "started", "durationSeconds", "hosts"},
          f"{where}: unexpected keys {sorted(document)}")


def check_csv(name, expected):
    where = f"{name} csv"
    written = output(name, "csv")
    rows = list(csv.reader(io.StringIO(written, newline=""), strict=True))
    header = ["row", "name", "description", "address", "state", "mac_address", "dns_name",
              "vendor", "present"]
    check(rows[:1] == [header], f"{where}: header is {rows[:1]}")
    keys = ["row", "name", "description", "address", "state", "macAddress", "dnsName", "vendor"]
    wanted = [[str(h[k]) if h[k] is not None else "" for k in keys] +
              ["true" if h["present"] else "false"] for h in expected["hosts"]]
    check(rows[1:] == wanted, f"{where}: rows differ:\n{rows[1:]}\nexpected\n{wanted}")
    # The writer with RFC 4180 settings (CRLF, quotes only where needed) gives the same bytes.
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n", quoting=csv.QUOTE_MINIMAL).writerows(rows)
    check(again.getvalue() == written, f"{where}: not in RFC 4180 form:\n{written!r}")


def samples_of(exposition):
    """{(metric name, frozenset of labels): value} and {family name: type}."""
    samples, types = {}, {}
    for family in text_string_to_metric_families(exposition):
        types[family.name] = family.type
        for sample in family.samples:
            key = (sample.name, frozenset(sample.labels.items()))
            if key in samples:
                failures.append(f"prometheus: duplicate series {key}")
            samples[key] = sample.value
    return samples, types


def check_prometheus(name, expected):
    where = f"{name} prometheus"
    try:
        samples, types = samples_of(output(name, "prometheus"))
    except Exception as error:  # the parser raises ValueError and others on bad input
        failures.append(f"{where}: does not parse: {error!r}")
        return
    network = expected["title"]
    wanted = {}
    for h in expected["hosts"]:
        labels = {"network": network, "row": str(h["row"]), "name": h["name"],
                  "address": h["address"]}
        state = h["state"] if h["state"] in ("alive", "dead") else "unknown"
        if state != "unknown":
            wanted[("lanterix_host_up", frozenset(labels.items()))] = float(state == "alive")
        wanted[("lanterix_host_present", frozenset(labels.items()))] = float(h["present"])
        for each in ("alive", "dead", "unknown"):
            key = frozenset({**labels, "state": each}.items())
            wanted[("lanterix_host_state", key)] = float(each == state)
        info = {**labels, "description": h["description"], "mac_address": h["macAddress"] or "",
                "dns_name": h["dnsName"] or "", "vendor": h["vendor"] or ""}
        # The parser drops no labels, but empty ones read back as empty strings.
        wanted[("lanterix_host_info", frozenset(info.items()))] = 1.0
    check_labels = frozenset({"network": network, "dns_server": expected["dnsServer"]}.items())
    wanted[("lanterix_check_duration_seconds", check_labels)] = expected["durationSeconds"]
    wanted[("lanterix_check_timestamp_seconds", check_labels)] = expected["startedUnix"]
    for key in sorted(set(wanted) | set(samples), key=repr):
        check(samples.get(key) == wanted.get(key),
              f"{where}: {key[0]}{dict(key[1])} is {samples.get(key)}, "
              f"expected {wanted.get(key)}")
    for family, kind in types.items():
        check(kind == "gauge", f"{where}: {family} has type {kind}")


def display_width(line):
    return sum(0 if unicodedata.combining(c) else
               2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def check_table(name, expected):
    where = f"{name} table"
    table = output(name, "table")
    lines = table.split("\n")
    check(lines[-1] == "", f"{where}: does not end with a line break")
    check(not any(unicodedata.category(c) == "Cc" for c in table.replace("\n", "")),
          f"{where}: holds control characters")
    host_lines = lines[lines.index("") + 1:-1]
    check(len(host_lines) == 1 + len(expected["hosts"]),
          f"{where}: {len(host_lines)} lines for {len(expected['hosts'])} hosts")
    # Where the address column starts, by display width, is the same on every line.
    starts = {display_width(line[:line.find(h["address"])])
              for line, h in zip(host_lines[1:], expected["hosts"])}
    starts.add(display_width(host_lines[0][:host_lines[0].find("Address")]))
    check(len(starts) == 1, f"{where}: address column starts at columns {sorted(starts)}")
    coloured = output(name, "table-colour")
    check(coloured.replace("\x1b[32m", "").replace("\x1b[31m", "").replace("\x1b[33m", "")
          .replace("\x1b[0m", "") == table, f"{where}: colour changes more than the colour")


for report_name, report in REPORTS.items():
    check_json(report_name, report)
    check_csv(report_name, report)
    check_prometheus(report_name, report)
    check_table(report_name, report)

for failure in failures:
    print("FAIL", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
