"""Reads every output format of format_samples back with real parsers (json, csv and
prometheus_client's text parser) and compares the values with the reports it holds (and
--list-strangers' list in JSON and CSV); the
Prometheus text keeps the naming and label guidelines, and a reordered file gives every
host the same series.
Usage: run_python.sh formats_parsed.py FORMAT_SAMPLES_PROGRAM"""

import csv
import datetime
import io
import json
import os
import re
import subprocess
import sys
import unicodedata

from prometheus_client.parser import text_string_to_metric_families

PROGRAM = sys.argv[1]
# The reports' times are read in a zone of their own, so the UTC offset shows.
ZONE = "CET-1CEST,M3.5.0,M10.5.0/3"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def text(raw):
    """What the outputs must carry for a field: invalid UTF-8 replaced by U+FFFD."""
    return None if raw is None else raw.decode("utf-8", "replace")


def colon_form(mac):
    return None if mac is None else mac.replace("-", ":").lower()


def host(row, name, address, description, state, mac=None, dns=None, vendor=None,
         present=None, replies=None):
    """A host as the JSON report must give it: no value is null, MAC addresses in colon
    form, and no name where the lookup found none, with the reason beside it; present,
    unless given, when it is alive; replies (requests sent, reply times in ms) give the
    counts, the loss ratio and the times in milliseconds, all null without them."""
    no_name = dns in (b"-unknown-", b"")
    figures = dict.fromkeys(REPLY_KEYS)
    if replies is not None:
        sent, times = replies
        figures.update(sent=sent, received=len(times), lossRatio=(sent - len(times)) / sent)
        if times:
            figures.update(rttMinMs=min(times), rttAvgMs=sum(times) / len(times),
                           rttMaxMs=max(times))
    return {**figures, "row": row, "name": text(name), "description": text(description),
            "address": text(address), "state": text(state),
            "present": state == b"alive" if present is None else present,
            "macAddress": colon_form(text(mac)),
            "dnsName": None if no_name else text(dns),
            "dnsNameMissing": "not read" if dns is None else "no name" if no_name else None,
            "vendor": text(vendor), "lastSeen": None}


REPLY_KEYS = ("sent", "received", "lossRatio", "rttMinMs", "rttAvgMs", "rttMaxMs")

# The same reports as format_samples.cpp builds.
AWKWARD_HOSTS = [
    host(1, b"router", b"192.168.1.1", b"Internet router", b"alive", b"00-11-22-33-44-55",
         b"router.lan", b"Acme, Inc.", replies=(4, [0.5, 1, 6, 0.5])),
    host(2, b'pc "office"', b"192.168.1.20", b"Office, 2nd floor", b"dead", present=True,
         replies=(4, [])),
    host(3, b"back\\slash", b"192.168.1.21", b"line\nbreak\r\nand\rCR", b"unknown", None,
         b"-unknown-"),
    host(4, "Zürich 東京".encode(), b"10.0.0.1", "Käse 😀 e\u0301".encode(), None),
    host(5, b"bad\xff\xfe utf8", b"10.0.0.2",
         b"\xe2\x82 truncated \xed\xa0\x80 surrogate \xc0\x80 overlong", b"alive",
         b"aa-bb-cc-dd-ee-ff", b"bad\x01ctl.example", b"\x1b[31mred"),
    host(6, b"twin", b"10.0.0.3", b"nul\0byte and\ttab", b"alive", replies=(4, [3])),
    host(7, b"twin", b"10.0.0.3", b"same name and address", b"dead"),
    host(8, b"", b"10.0.0.4", b"", b"weird"),
]
# When the history last saw the hosts it knows, by address (Unix time).
LAST_SEEN = {"192.168.1.1": 1714557600.25, "10.0.0.2": 1714557600.25 - 49 * 3600}
# Their uptime over the last day, by address.
DAY_UPTIME = {"192.168.1.1": 1.0, "192.168.1.20": 0.5}

AWKWARD = {
    "title": text(b'Lab "A", 2nd floor\\'),
    "dnsServer": "192.168.1.1",
    "started": "2024-05-01T12:00:00.250+02:00",
    "startedUnix": 1714557600.25,
    "durationSeconds": 4.213,
    "notes": ["DNS names not read: the DNS server 192.168.1.1 did not answer", '"odd"'],
    "hosts": AWKWARD_HOSTS,
    "summary": "3 alive, 2 dead, 3 unknown; 1 present without answering ping; "
               "checked 12:00:04 in 4.2 s",
}
REORDERED = dict(AWKWARD, summary="4 alive, 2 dead, 3 unknown; 1 present without answering "
                                  "ping; checked 12:00:04 in 4.2 s",
                 hosts=[dict(h, row=n) for n, h in enumerate(
                     [host(0, b"added", b"10.0.0.99", b"a line added", b"alive",
                           b"02-00-00-00-00-99")] +
                     [AWKWARD_HOSTS[k] for k in (7, 2, 0, 5, 6, 4, 1, 3)], 1)])
REPORTS = {
    "awkward": AWKWARD,
    "reordered": REORDERED,
    "empty": {"title": "", "dnsServer": None, "started": "1970-01-01T01:00:00.000+01:00",
              "startedUnix": 0.0, "durationSeconds": 0.0, "notes": [], "hosts": [],
              "summary": "no hosts; checked 01:00:00 in 0.0 s"},
}
JSON_KEYS = ("title", "dnsServer", "started", "durationSeconds", "notes", "hosts")


def output(report, fmt):
    raw = subprocess.run([PROGRAM, report, fmt], check=True, capture_output=True,
                         env=dict(os.environ, TZ=ZONE)).stdout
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
    # lastSeen is a time with the UTC offset: compared as the moment it names.
    for host in document.get("hosts", []):
        seen = host.get("lastSeen")
        if seen is not None:
            moment = datetime.datetime.fromisoformat(seen)
            check(moment.utcoffset() is not None, f"{where}: lastSeen has no UTC offset")
            check(moment.timestamp() == LAST_SEEN.get(host["address"]),
                  f"{where}: {host['address']}: lastSeen is {seen}")
            host["lastSeen"] = None
        else:
            check(host["address"] not in LAST_SEEN, f"{where}: {host['address']}: no lastSeen")
    for key in JSON_KEYS:
        check(document.get(key) == expected[key],
              f"{where}: {key} is {document.get(key)!r}, expected {expected[key]!r}")
    started = datetime.datetime.fromisoformat(document["started"])
    check(started.timestamp() == expected["startedUnix"], f"{where}: started is another time")
    check(started.utcoffset() is not None, f"{where}: started has no UTC offset")
    check(set(document) == set(JSON_KEYS), f"{where}: unexpected keys {sorted(document)}")

    # A check of --watch: the same object on one line (JSON Lines).
    lines = output(name, "json-lines")
    check(lines.endswith("\n") and lines.count("\n") == 1, f"{where} lines: not one line")
    check(json.loads(lines) == json.loads(output(name, "json")),
          f"{where} lines: another object than alone")


def number_text(value):
    """A number as the shortest text that reads back as it: 0.5, 2, 0.75; none empty."""
    if value is None:
        return ""
    return str(int(value)) if float(value).is_integer() else repr(float(value))


def check_csv(name, expected):
    where = f"{name} csv"
    written = output(name, "csv")
    rows = list(csv.reader(io.StringIO(written, newline=""), strict=True))
    header = ["row", "name", "description", "address", "state", "mac_address", "dns_name",
              "vendor", "started", "sent", "received", "loss", "rtt_min_ms", "rtt_avg_ms",
              "rtt_max_ms"]
    header.insert(header.index("state") + 1, "present")
    check(rows[:1] == [header], f"{where}: header is {rows[:1]}")
    keys = ["row", "name", "description", "address", "state", "macAddress", "dnsName", "vendor"]
    wanted = [[str(h[k]) if h[k] is not None else "" for k in keys] + [expected["started"]] +
              [number_text(h[k]) for k in REPLY_KEYS] for h in expected["hosts"]]
    for row, h in zip(wanted, expected["hosts"]):
        row.insert(keys.index("state") + 1, "true" if h["present"] else "false")
    check(rows[1:] == wanted, f"{where}: rows differ:\n{rows[1:]}\nexpected\n{wanted}")
    # The writer with RFC 4180 settings (CRLF, quotes only where needed) gives the same bytes.
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n", quoting=csv.QUOTE_MINIMAL).writerows(rows)
    check(again.getvalue() == written, f"{where}: not in RFC 4180 form:\n{written!r}")
    # A later check of --watch: the same rows without the header.
    continued = output(name, "csv-continued")
    check(continued == written[written.index("\r\n") + 2:], f"{where}: continued differs")


def samples_of(exposition):
    """{(metric name, frozenset of labels): value}, {family name: type} and the names of
    the families that have help."""
    samples, types, helped = {}, {}, set()
    for family in text_string_to_metric_families(exposition):
        types[family.name] = family.type
        if family.documentation:
            helped.add(family.name)
        for sample in family.samples:
            key = (sample.name, frozenset(sample.labels.items()))
            if key in samples:
                failures.append(f"prometheus: duplicate series {key}")
            samples[key] = sample.value
    return samples, types, helped


def expected_series(expected):
    network = expected["title"]
    wanted = {}
    seen = set()
    for h in expected["hosts"]:
        if (h["address"], h["name"]) in seen:
            continue  # the first of hosts that share address and name stands for them all
        seen.add((h["address"], h["name"]))
        labels = {"network": network, "address": h["address"], "name": h["name"]}
        state = h["state"] if h["state"] in ("alive", "dead") else "unknown"
        if state != "unknown":
            wanted[("lanterix_host_up", frozenset(labels.items()))] = float(state == "alive")
        wanted[("lanterix_host_present", frozenset(labels.items()))] = float(h["present"])
        for each in ("alive", "dead", "unknown"):
            key = frozenset({**labels, "state": each}.items())
            wanted[("lanterix_host_state", key)] = float(each == state)
        info = {**labels, "description": h["description"]}
        wanted[("lanterix_host_info", frozenset(info.items()))] = 1.0
        if h["macAddress"] is not None:
            mac = {**labels, "mac_address": h["macAddress"], "vendor": h["vendor"] or ""}
            wanted[("lanterix_host_mac_address_info", frozenset(mac.items()))] = 1.0
        if h["dnsName"] is not None:
            dns = {**labels, "dns_name": h["dnsName"]}
            wanted[("lanterix_host_dns_name_info", frozenset(dns.items()))] = 1.0
        if h["sent"] is not None:
            wanted[("lanterix_host_loss_ratio", frozenset(labels.items()))] = h["lossRatio"]
        for kind, key in (("min", "rttMinMs"), ("avg", "rttAvgMs"), ("max", "rttMaxMs")):
            if h[key] is not None:
                rtt = frozenset({**labels, "type": kind}.items())
                wanted[("lanterix_host_rtt_seconds", rtt)] = h[key] / 1000
        if h["address"] in LAST_SEEN:
            wanted[("lanterix_host_last_seen_timestamp_seconds", frozenset(labels.items()))] = \
                LAST_SEEN[h["address"]]
        if h["address"] in DAY_UPTIME:
            day = frozenset({**labels, "window": "24h"}.items())
            wanted[("lanterix_host_uptime_ratio", day)] = DAY_UPTIME[h["address"]]
    check_labels = frozenset({"network": network,
                              "dns_server": expected["dnsServer"] or ""}.items())
    wanted[("lanterix_check_duration_seconds", check_labels)] = expected["durationSeconds"]
    wanted[("lanterix_check_timestamp_seconds", check_labels)] = expected["startedUnix"]
    return wanted


def check_guidelines(where, samples, types, helped):
    """Prometheus' naming and label guidelines, as far as they concern this output."""
    for family, kind in types.items():
        check(re.fullmatch(r"lanterix_[a-z][a-z0-9_]*", family),
              f"{where}: {family} is not snake case under the lanterix_ prefix")
        check(kind == "gauge", f"{where}: {family} has type {kind}")
        check(family in helped, f"{where}: {family} has no help")
        check(not re.search(r"_(total|count|sum|bucket)$", family),
              f"{where}: {family} ends like a counter or histogram")
        check(not re.search(r"(milli|micro|minutes|hours|_ms$)", family),
              f"{where}: {family} is in no base unit")
    for (metric, labels), value in samples.items():
        if metric.endswith("_info"):
            check(value == 1.0, f"{where}: {metric} is {value}, not 1")
        for label, _ in labels:
            check(re.fullmatch(r"[a-z][a-z0-9_]*", label), f"{where}: label {label} of {metric}")
        # A series is named by what identifies the host, never by its place in the file.
        check(not {"row", "number", "line"} & {label for label, _ in labels},
              f"{where}: {metric} is labelled with a position")


def check_prometheus(name, expected):
    where = f"{name} prometheus"
    try:
        samples, types, helped = samples_of(output(name, "prometheus"))
    except Exception as error:  # the parser raises ValueError and others on bad input
        failures.append(f"{where}: does not parse: {error!r}")
        return
    wanted = expected_series(expected)
    for key in sorted(set(wanted) | set(samples), key=repr):
        check(samples.get(key) == wanted.get(key),
              f"{where}: {key[0]}{dict(key[1])} is {samples.get(key)}, "
              f"expected {wanted.get(key)}")
    check_guidelines(where, samples, types, helped)


def check_reordered_file_keeps_series():
    """A line added and the others moved: every host keeps its series and their values;
    only the added host's are new."""
    before, _, _ = samples_of(output("awkward", "prometheus"))
    after, _, _ = samples_of(output("reordered", "prometheus"))
    changed = {key for key in before if after.get(key) != before[key]}
    check(not changed, f"reordered prometheus: series changed or gone: {sorted(changed, key=repr)}")
    added = {dict(labels).get("name") for _, labels in set(after) - set(before)}
    check(added == {"added"}, f"reordered prometheus: new series for {added}")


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
    host_lines = lines[lines.index("") + 1:-2]
    check(len(host_lines) == 1 + len(expected["hosts"]),
          f"{where}: {len(host_lines)} lines for {len(expected['hosts'])} hosts")
    # Where the address column starts, by display width, is the same on every line.
    starts = {display_width(line[:line.find(h["address"])])
              for line, h in zip(host_lines[1:], expected["hosts"])}
    starts.add(display_width(host_lines[0][:host_lines[0].find("Address")]))
    check(len(starts) == 1, f"{where}: address column starts at columns {sorted(starts)}")
    check(lines[-2] == expected["summary"], f"{where}: summary line {lines[-2]!r}")
    coloured = output(name, "table-colour")
    check(coloured.replace("\x1b[32m", "").replace("\x1b[31m", "").replace("\x1b[33m", "")
          .replace("\x1b[0m", "") == table, f"{where}: colour changes more than the colour")


# --list-strangers' list of format_samples, as it holds it.
STRANGERS = [
    {"macAddress": "00:1b:21:0a:0b:0c", "addresses": ["192.168.1.57", "fe80::21b:21ff:fe0a:b0c"],
     "maker": 'Acme, "Inc."', "dnsName": "laptop.lab.test", "randomised": False,
     "acknowledged": False, "note": None},
    {"macAddress": "da:a1:19:00:00:01", "addresses": ["192.168.1.70"], "maker": None,
     "dnsName": None, "randomised": True, "acknowledged": True, "note": "Anna's, phone\n2"},
]


def check_strangers():
    listed = json.loads(output("strangers", "json"))
    check(listed["file"] == '/etc/lanterix/lab "a".nwd', f"strangers json: file {listed['file']!r}")
    for got, expected in zip(listed["strangers"], STRANGERS, strict=True):
        for key, value in expected.items():
            check(got[key] == value, f"strangers json: {key} {got[key]!r}, not {value!r}")
        for key in ("firstSeen", "lastSeen"):
            check(datetime.datetime.fromisoformat(got[key]).tzinfo is not None,
                  f"strangers json: {key} {got[key]!r}")
    rows = list(csv.DictReader(io.StringIO(output("strangers", "csv"), newline="")))
    for got, expected in zip(rows, STRANGERS, strict=True):
        check(got["mac_address"] == expected["macAddress"], f"strangers csv: {got}")
        check(got["addresses"] == " ".join(expected["addresses"]), f"strangers csv: {got}")
        check(got["dns_name"] == (expected["dnsName"] or ""), f"strangers csv: {got}")
        check(got["note"] == (expected["note"] or ""), f"strangers csv: {got}")
    table = output("strangers", "table")
    check("192.168.1.57 fe80::21b:21ff:fe0a:b0c" in table and "laptop.lab.test" in table,
          f"strangers table: {table!r}")


check_strangers()
for report_name, report in REPORTS.items():
    check_json(report_name, report)
    check_csv(report_name, report)
    check_prometheus(report_name, report)
    check_table(report_name, report)
check_reordered_file_keeps_series()

for failure in failures:
    print("FAIL", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
