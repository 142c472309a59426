#pragma once

#include "cli/formats.h"
#include "history/hosthistory.h"
#include "model/computer.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

/// How one host of a description file did over the report's stretch of time.
struct UptimeRow {
  int number = 0;  ///< host number, from 1, as the window's grid row (of its first row)
  std::string name;
  std::string address;
  std::optional<double> ratio;  ///< time present / time checked; none when never checked
  std::chrono::seconds checked{};
  int outages = 0;
  std::chrono::seconds longestOutage{};
  /// The median round-trip time of its replies in milliseconds (none without a reply) and
  /// the share of its requests lost (none without a request), as the history keeps them.
  std::optional<double> medianMs{};
  std::optional<double> lossRatio{};
};

/// lanterix-check --uptime: every host of a description file over [since, until), from the
/// history.
struct UptimeReport {
  std::string title;
  std::chrono::system_clock::time_point since;
  std::chrono::system_clock::time_point until;
  std::vector<UptimeRow> rows;
};

/// One row per address of hosts, in file order, with the figures of UptimeOver; hosts the
/// history does not know were never checked.
UptimeReport MakeUptimeReport(const std::string& title, const TComputers& hosts,
                              const NetworkHistory& history,
                              std::chrono::system_clock::time_point since,
                              std::chrono::system_clock::time_point until);

/// The report in the given format.
std::string WriteUptimeReport(ReportFormat format, const UptimeReport& report);

/// For a terminal: the title, the stretch in local time, then columns #, name, address,
/// uptime, checked, outages, longest outage, median time ("2 ms", "<1 ms"), loss ("4.9 %")
/// ("-" for no value), aligned by displayed width.
std::string UptimeTable(const UptimeReport& report);

/// RFC 4180 with CRLF line ends: the header row
/// row,name,address,uptime_percent,checked_seconds,outages,longest_outage_seconds,since,until,
/// median_ms,loss
/// then one row per host; uptime_percent (to four decimals) is empty when never checked,
/// median_ms without a reply, loss (a ratio, 0 to 1) without a request.
std::string UptimeCsv(const UptimeReport& report);

/// {"title", "since", "until",
///  "hosts": [{"row", "name", "address", "uptimePercent" (null when never checked),
///             "checkedSeconds", "outages", "longestOutageSeconds", "medianMs",
///             "lossRatio" (null without a reply, or a request)}, ...]}
std::string UptimeJson(const UptimeReport& report);

/// Per host, labelled network (the title), address, name and window (the stretch's length,
/// such as "7d", so that reports of other stretches and a check's own uptime, labelled
/// "24h", may share a textfile folder):
///   lanterix_host_uptime_ratio  time present / time checked (no series when never checked)
///   lanterix_host_checked_seconds, lanterix_host_outages, lanterix_host_longest_outage_seconds
///   lanterix_host_rtt_median_seconds  the median round-trip time (no series without a reply)
///   lanterix_host_window_loss_ratio   requests lost / sent (no series without a request)
/// and lanterix_uptime_window_seconds, the length of the stretch.
std::string PrometheusUptimeReport(const UptimeReport& report);
