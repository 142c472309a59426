#pragma once

#include "cli/report.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The headless program's output formats. Each writer turns a finished check into the
// complete text of one output; fields come from the description file and the tools
// unchanged, so every writer makes them valid UTF-8 first (see cli/escaping.h).

enum class ReportFormat { Table, Csv, Json, Prometheus };

/// The format called name ("table", "csv", "json", "prometheus"), if there is one.
std::optional<ReportFormat> ParseReportFormat(std::string_view name);

/// The report in the given format; colour applies to the table only.
std::string WriteReport(ReportFormat format, const CheckReport& report, bool colour);

/// For a terminal: a summary line (title, DNS server, start, duration), then a header row
/// and one row per host in columns aligned by displayed width: #, name, address, state,
/// present (yes or no), MAC address, vendor, DNS name, description. "-" stands for no value. Control
/// characters and invalid UTF-8 show as U+FFFD, so a file cannot send escape sequences
/// to the terminal. With colour, the state alone is coloured with ANSI codes: alive
/// green, dead red, unknown yellow.
std::string TableReport(const CheckReport& report, bool colour);

/// RFC 4180 with CRLF line ends: the header row
/// row,name,description,address,state,mac_address,dns_name,vendor,present
/// then one row per host; an empty field where there is no value; present is true or
/// false.
std::string CsvReport(const CheckReport& report);

/// One JSON object:
/// {"title", "dnsServer", "started" (RFC 3339 UTC), "durationSeconds" (number),
///  "hosts": [{"row", "name", "description", "address", "state", "present" (true or
///             false), "macAddress", "dnsName", "vendor"}, ...]}
/// with null where there is no value (and for a duration that is not finite).
std::string JsonReport(const CheckReport& report);

/// The Prometheus text exposition format 0.0.4, for node_exporter's textfile collector.
/// Every series has the label network (the title), so that several description files can
/// feed one collector as long as their titles differ; host series also have row, name
/// and address, and row keeps apart two hosts that share name and address.
///   lanterix_host_up            1 alive, 0 dead; no series while the state is unknown
///   lanterix_host_present       1 when the host answered a ping or answered on the local
///                               link (ARP) during the check, else 0; always a series
///   lanterix_host_state{state}  one series for each of alive, dead and unknown, 1 for the
///                               current state: a change flips values instead of making
///                               series appear and vanish. No state counts as unknown.
///   lanterix_host_info          1, with description, mac_address, dns_name and vendor as
///                               labels (empty when there is no value)
///   lanterix_check_duration_seconds, lanterix_check_timestamp_seconds (the start as
///                               Unix time) with the labels network and dns_server.
std::string PrometheusReport(const CheckReport& report);

/// A host as --watch compares it between two checks.
struct WatchedHost {
  std::optional<std::string> state;
  bool present = false;
};

/// One line of --watch for a host whose state or presence changed, e.g.
/// "2024-05-01T10:00:03.000Z  router  192.168.1.1  alive -> dead", ending in LF; a host
/// present without answering ping shows " (present)" after its state
/// ("dead (present) -> dead": it left the link). The text is made terminal-safe and the
/// states coloured as in the table.
std::string WatchChangeLine(std::chrono::system_clock::time_point when, std::string_view name,
                            std::string_view address, const WatchedHost& before,
                            const WatchedHost& after, bool colour);
