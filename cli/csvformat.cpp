#include "model/escaping.h"
#include "cli/formats.h"
#include "model/valuetext.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string OptionalField(const std::optional<std::string>& value) {
  return value ? CsvField(*value) : std::string();
}

std::string OptionalNumber(const std::optional<double>& value) {
  return value ? Decimal(*value) : std::string();
}

// sent,received,loss,rtt_min_ms,rtt_avg_ms,rtt_max_ms: all empty without a ping run.
std::string ReplyFields(const ReportRow& row) {
  const std::optional<ReplyFigures> figures = ReplyFiguresOf(row);
  if (!figures) return ",,,,,";
  return std::to_string(figures->sent) + ',' + std::to_string(figures->received) + ',' +
         Decimal(figures->lossRatio) + ',' + OptionalNumber(figures->minimumMs) + ',' +
         OptionalNumber(figures->averageMs) + ',' + OptionalNumber(figures->maximumMs);
}

}  // namespace

std::string CsvReport(const CheckReport& report, bool header) {
  std::string out;
  if (header) {
    out += "row,name,description,address,state,present,mac_address,dns_name,vendor,started,"
           "sent,received,loss,rtt_min_ms,rtt_avg_ms,rtt_max_ms";
    out += kLineEnd;
  }
  const std::string started = Iso8601Local(report.started);
  for (const ReportRow& row : report.rows) {
    out += std::to_string(row.number) + ',' + CsvField(row.name) + ',' +
           CsvField(row.description) + ',' + CsvField(row.address) + ',' +
           OptionalField(row.state) + ',' + (row.present ? "true" : "false") + ',' +
           OptionalField(MacAddressForScripts(row)) + ',' +
           OptionalField(DnsNameForScripts(row)) + ',' + OptionalField(row.vendor) + ',' +
           started + ',' + ReplyFields(row);
    out += kLineEnd;
  }
  return out;
}
