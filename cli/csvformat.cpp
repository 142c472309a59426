#include "model/escaping.h"
#include "cli/formats.h"
#include "model/valuetext.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string OptionalField(const std::optional<std::string>& value) {
  return value ? CsvField(*value) : std::string();
}

}  // namespace

std::string CsvReport(const CheckReport& report, bool header) {
  std::string out;
  if (header) {
    out += "row,name,description,address,state,present,mac_address,dns_name,vendor,started";
    out += kLineEnd;
  }
  const std::string started = Iso8601Local(report.started);
  for (const ReportRow& row : report.rows) {
    out += std::to_string(row.number) + ',' + CsvField(row.name) + ',' +
           CsvField(row.description) + ',' + CsvField(row.address) + ',' +
           OptionalField(row.state) + ',' + (row.present ? "true" : "false") + ',' +
           OptionalField(MacAddressForScripts(row)) + ',' +
           OptionalField(DnsNameForScripts(row)) + ',' + OptionalField(row.vendor) + ',' +
           started;
    out += kLineEnd;
  }
  return out;
}
