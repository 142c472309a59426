#include "cli/escaping.h"
#include "cli/formats.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string OptionalField(const std::optional<std::string>& value) {
  return value ? CsvField(*value) : std::string();
}

}  // namespace

std::string CsvReport(const CheckReport& report) {
  std::string out = "row,name,description,address,state,mac_address,dns_name,vendor,present";
  out += kLineEnd;
  for (const ReportRow& row : report.rows) {
    out += std::to_string(row.number) + ',' + CsvField(row.name) + ',' +
           CsvField(row.description) + ',' + CsvField(row.address) + ',' +
           OptionalField(row.state) + ',' + OptionalField(row.macAddress) + ',' +
           OptionalField(row.dnsName) + ',' + OptionalField(row.vendor) + ',' +
           (row.present ? "true" : "false");
    out += kLineEnd;
  }
  return out;
}
