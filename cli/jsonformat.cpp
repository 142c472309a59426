#include "cli/escaping.h"
#include "cli/formats.h"
#include "cli/valuetext.h"

#include <cmath>

namespace {

std::string JsonValue(const std::optional<std::string>& value) {
  return value ? JsonString(*value) : "null";
}

std::string JsonNumber(double value) { return std::isfinite(value) ? Decimal(value) : "null"; }

std::string HostObject(const ReportRow& row) {
  return "{\"row\": " + std::to_string(row.number) + ", \"name\": " + JsonString(row.name) +
         ", \"description\": " + JsonString(row.description) +
         ", \"address\": " + JsonString(row.address) + ", \"state\": " + JsonValue(row.state) +
         ", \"present\": " + (row.present ? "true" : "false") +
         ", \"macAddress\": " + JsonValue(row.macAddress) +
         ", \"dnsName\": " + JsonValue(row.dnsName) + ", \"vendor\": " + JsonValue(row.vendor) +
         "}";
}

}  // namespace

std::string JsonReport(const CheckReport& report) {
  // One host to a line: readable as it is, and a diff of two checks shows the hosts
  // that changed.
  std::string out = "{\n";
  out += "  \"title\": " + JsonString(report.title) + ",\n";
  out += "  \"dnsServer\": " + JsonString(report.dnsServer) + ",\n";
  out += "  \"started\": \"" + Rfc3339Utc(report.started) + "\",\n";
  out += "  \"durationSeconds\": " + JsonNumber(report.duration.count()) + ",\n";
  out += "  \"hosts\": [";
  for (std::size_t i = 0; i < report.rows.size(); ++i)
    out += (i == 0 ? "\n    " : ",\n    ") + HostObject(report.rows[i]);
  out += report.rows.empty() ? "]\n" : "\n  ]\n";
  out += "}\n";
  return out;
}
