#pragma once

#include "cli/report.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The headless program's output formats. Each writer turns a finished check into the
// complete text of one output; fields come from the description file and the tools
// unchanged, so every writer makes them valid UTF-8 first (see model/escaping.h).

enum class ReportFormat { Table, Csv, Json, Prometheus };

/// The format called name ("table", "csv", "json", "prometheus"), if there is one.
std::optional<ReportFormat> ParseReportFormat(std::string_view name);

/// How a report is laid out: alone (a whole document), or as one check of --watch on
/// standard output, where the checks follow one another in one stream.
struct ReportLayout {
  bool colour = false;  ///< the table's states in ANSI colours
  bool stream = false;  ///< one check of a stream: JSON on one line (JSON Lines)
  bool header = true;   ///< CSV: begin with the header row (the first check of a stream)
};

/// The report in the given format.
std::string WriteReport(ReportFormat format, const CheckReport& report,
                        const ReportLayout& layout);

/// For a terminal: the title, the DNS server, a header row and one row per host in
/// columns aligned by displayed width (#, name, address, state, present (yes or no),
/// replies of requests ("3/4"), loss ("25%"), round-trip times in milliseconds
/// ("1/2/5": minimum, average, maximum; "<1" under a millisecond), MAC address, vendor,
/// DNS name, description; "-" stands for no value), then the summary line
/// (SummaryLine).
/// Values are shown as the window shows them. Control characters and invalid UTF-8 show
/// as U+FFFD, so a file cannot send escape sequences to the terminal. With colour, the
/// state alone is coloured with ANSI codes: alive green, dead red, unknown yellow.
std::string TableReport(const CheckReport& report, bool colour);

/// "4 alive, 2 dead, 1 unknown; checked 10:41:07 in 1.9 s" and LF: the counts, the local
/// time the check ended and how long it took.
std::string SummaryLine(const CheckReport& report);

// The formats for scripts (CSV, JSON, Prometheus) give no value where there is none
// (an empty CSV field, JSON null, no series), never a word that stands for none; MAC
// addresses in the colon form (MacAddressForScripts); times in ISO 8601 with the UTC
// offset (Iso8601Local).

/// RFC 4180 with CRLF line ends: the header row
/// row,name,description,address,state,present,mac_address,dns_name,vendor,started,
/// sent,received,loss,rtt_min_ms,rtt_avg_ms,rtt_max_ms
/// (when layout.header) then one row per host, present being true or false, started
/// the check's start, loss a ratio (0 to 1) and the times in milliseconds (ReplyFigures).
std::string CsvReport(const CheckReport& report, bool header = true);

/// One JSON object:
/// {"title", "dnsServer" (null when none), "started", "durationSeconds" (number),
///  "notes": [why a column has no values, ...],
///  "hosts": [{"row", "name", "description", "address", "state", "present" (true or
///             false), "macAddress", "dnsName", "dnsNameMissing" ("no name", "not read";
///             null when there is a name), "vendor", "lastSeen" (when a check last found
///             the host, where a history or a running --listen knows it), "sent",
///             "received" (replies of the host itself), "lossRatio" (0 to 1), "rttMinMs",
///             "rttAvgMs", "rttMaxMs" (round-trip times in milliseconds, null when no
///             reply came back; all six null without a ping run)}, ...]}
/// with null where there is no value (and for a duration that is not finite). Alone, one
/// host a line; on one line in a stream.
std::string JsonReport(const CheckReport& report, bool oneLine = false);

/// The Prometheus text exposition format 0.0.4, for node_exporter's textfile collector.
/// Every series has the label network (the title), so that several description files can
/// feed one collector as long as their titles differ. A host's series are identified by
/// what identifies the host, its address and name (never its place in the file), so
/// that a file edited or reordered keeps every host's series; of hosts that share both,
/// the first stands for them all.
///   lanterix_host_up            1 alive, 0 dead; no series while the state is unknown
///   lanterix_host_present       1 when the host answered a ping or answered on the local
///                               link (ARP) during the check, else 0; always a series
///   lanterix_host_state{state}  one series for each of alive, dead and unknown, 1 for the
///                               current state: a change flips values instead of making
///                               series appear and vanish. No state counts as unknown.
///   lanterix_host_info          1, with the description: labels that change only when
///                               the file does
///   lanterix_host_mac_address_info  1, with mac_address and vendor, while the MAC address
///                               is known
///   lanterix_host_dns_name_info 1, with dns_name, while the DNS name is known
///   lanterix_host_rtt_seconds{type}  the replies' round-trip times, type min, avg or max;
///                               no series while no reply came back
///   lanterix_host_loss_ratio    requests lost / requests sent; no series without a ping run
///   lanterix_host_last_seen_timestamp_seconds  the start of the last check that found
///                               the host (Unix time), where a history (--history) knows it
///   lanterix_check_duration_seconds, lanterix_check_timestamp_seconds (the start as
///                               Unix time) with the labels network and dns_server.
std::string PrometheusReport(const CheckReport& report);

/// What lanterix-check --listen tells of itself, beside the series of its last check.
struct ExporterCounts {
  std::string version;
  long long checks = 0;     ///< checks finished since the program started
  long long failures = 0;   ///< checks that ended without results
  double checkSeconds = 0;  ///< how long the finished checks took, together
  /// When the last finished check ended.
  std::optional<std::chrono::system_clock::time_point> lastFinished;
};

/// The exporter's own series, in the format of PrometheusReport:
///   lanterix_build_info{version}                   1
///   lanterix_exporter_checks_total                 checks finished
///   lanterix_exporter_check_failures_total         checks that ended without results
///   lanterix_exporter_check_seconds_total          time the finished checks took
///   lanterix_exporter_last_check_timestamp_seconds when the last one ended (Unix time;
///                                                  absent before the first)
std::string PrometheusExporterSeries(const ExporterCounts& counts);

/// A host as --watch compares it between two checks.
struct WatchedHost {
  std::optional<std::string> state;
  bool present = false;
};

/// One line of --watch for a host whose state or presence changed since the check before,
/// marked with that kind of change (ChangeKind::Changed), e.g.
/// "10:00:03  router  192.168.1.1  changed  alive -> dead" (local time), ending in LF; a
/// host present without answering ping shows " (present)" after its state
/// ("dead (present) -> dead": it left the link). The text is made terminal-safe and the
/// states coloured as in the table.
std::string WatchChangeLine(std::chrono::system_clock::time_point when, std::string_view name,
                            std::string_view address, const WatchedHost& before,
                            const WatchedHost& after, bool colour);
