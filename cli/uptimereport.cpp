#include "cli/uptimereport.h"

#include "model/addressrows.h"
#include "model/escaping.h"
#include "model/utf8.h"
#include "model/valuetext.h"
#include "history/uptime.h"
#include "history/uptimetext.h"
#include "history/replykeeping.h"

#include <array>
#include <cmath>
#include <ctime>

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// The percentage for scripts: four decimals are more than any check's timing holds.
std::string PercentForScripts(double ratio) {
  return Decimal(std::round(ratio * 1000000) / 10000);
}

std::string LocalDateAndMinute(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm fields{};
  char text[64] = "?";
  if (localtime_r(&t, &fields) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &fields);
  return text;
}

constexpr std::size_t kColumnCount = 9;
using Cells = std::array<std::string, kColumnCount>;
constexpr std::array<bool, kColumnCount> kRightAligned{true, false, false, true, false, true,
                                                        false, true, true};

std::string OptionalDecimal(const std::optional<double>& value) {
  return value ? Decimal(*value) : std::string();
}

Cells RowCells(const UptimeRow& row) {
  const bool checked = row.ratio.has_value();
  return {std::to_string(row.number),
          TerminalText(row.name),
          TerminalText(row.address),
          checked ? UptimePercentText(*row.ratio) : "-",
          checked ? DurationText(row.checked) : "-",
          checked ? std::to_string(row.outages) : "-",
          row.outages > 0 ? DurationText(row.longestOutage) : "-",
          row.medianMs ? MillisecondsText(*row.medianMs * 1000) + " ms" : "-",
          row.lossRatio ? FixedDecimal(*row.lossRatio * 100, 1) + " %" : "-"};
}

std::string AlignedLines(const std::vector<Cells>& rows) {
  std::array<std::size_t, kColumnCount> widths{};
  for (const Cells& cells : rows)
    for (std::size_t i = 0; i < kColumnCount; ++i)
      widths[i] = std::max(widths[i], DisplayWidth(cells[i]));
  std::string out;
  for (const Cells& cells : rows) {
    std::string line;
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      const std::string padding(widths[i] - DisplayWidth(cells[i]), ' ');
      line += (i > 0 ? "  " : "") + (kRightAligned[i] ? padding + cells[i] : cells[i] + padding);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

}  // namespace

UptimeReport MakeUptimeReport(const std::string& title, const TComputers& hosts,
                              const NetworkHistory& history,
                              std::chrono::system_clock::time_point since,
                              std::chrono::system_clock::time_point until) {
  UptimeReport report{title, since, until, {}};
  for (const std::size_t n : FirstRowOfEachAddress(hosts)) {
    const TComputer& host = hosts[n];
    UptimeRow row{static_cast<int>(n + 1), host.Name, host.IPAddress, std::nullopt, {}, 0, {}};
    if (const HostHistory* known = history.Find(host.IPAddress)) {
      const HostUptime uptime = UptimeOver(*known, history.spans, since, until);
      row.ratio = uptime.Ratio();
      row.checked = duration_cast<seconds>(uptime.checked);
      row.outages = uptime.outages;
      row.longestOutage = duration_cast<seconds>(uptime.longestOutage);
      const RepliesOver replies = SummarizeReplies(known->replies);
      if (replies.medianUs) row.medianMs = *replies.medianUs / 1000.0;
      row.lossRatio = replies.LossRatio();
    }
    report.rows.push_back(std::move(row));
  }
  return report;
}

std::string WriteUptimeReport(ReportFormat format, const UptimeReport& report) {
  switch (format) {
    case ReportFormat::Table: return UptimeTable(report);
    case ReportFormat::Csv: return UptimeCsv(report);
    case ReportFormat::Json: return UptimeJson(report);
    case ReportFormat::Prometheus: return PrometheusUptimeReport(report);
  }
  return {};
}

std::string UptimeTable(const UptimeReport& report) {
  std::vector<Cells> rows{
      {"#", "Name", "Address", "Uptime", "Checked", "Outages", "Longest outage", "Median", "Loss"}};
  for (const UptimeRow& row : report.rows) rows.push_back(RowCells(row));
  std::string out;
  if (!report.title.empty()) out += TerminalText(report.title) + '\n';
  out += "Uptime from " + LocalDateAndMinute(report.since) + " to " +
         LocalDateAndMinute(report.until) + "\n\n";
  return out + AlignedLines(rows);
}

std::string UptimeCsv(const UptimeReport& report) {
  std::string out =
      "row,name,address,uptime_percent,checked_seconds,outages,longest_outage_seconds,since,"
      "until,median_ms,loss\r\n";
  const std::string span = Iso8601Local(report.since) + ',' + Iso8601Local(report.until);
  for (const UptimeRow& row : report.rows) {
    out += std::to_string(row.number) + ',' + CsvField(row.name) + ',' + CsvField(row.address) +
           ',' + (row.ratio ? PercentForScripts(*row.ratio) : "") + ',' +
           std::to_string(row.checked.count()) + ',' + std::to_string(row.outages) + ',' +
           std::to_string(row.longestOutage.count()) + ',' + span + ',' +
           OptionalDecimal(row.medianMs) + ',' + OptionalDecimal(row.lossRatio) + "\r\n";
  }
  return out;
}

std::string UptimeJson(const UptimeReport& report) {
  std::string out = "{\n  \"title\": " + JsonString(report.title) + ",\n  \"since\": " +
                    JsonString(Iso8601Local(report.since)) + ",\n  \"until\": " +
                    JsonString(Iso8601Local(report.until)) + ",\n  \"hosts\": [";
  for (std::size_t n = 0; n < report.rows.size(); ++n) {
    const UptimeRow& row = report.rows[n];
    out += std::string(n == 0 ? "" : ",") + "\n    {\"row\": " + std::to_string(row.number) +
           ", \"name\": " + JsonString(row.name) + ", \"address\": " + JsonString(row.address) +
           ", \"uptimePercent\": " + (row.ratio ? PercentForScripts(*row.ratio) : "null") +
           ", \"checkedSeconds\": " + std::to_string(row.checked.count()) +
           ", \"outages\": " + std::to_string(row.outages) +
           ", \"longestOutageSeconds\": " + std::to_string(row.longestOutage.count()) +
           ", \"medianMs\": " + (row.medianMs ? Decimal(*row.medianMs) : "null") +
           ", \"lossRatio\": " + (row.lossRatio ? Decimal(*row.lossRatio) : "null") + '}';
  }
  return out + (report.rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}
