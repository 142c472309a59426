#include "model/escaping.h"
#include "cli/formats.h"
#include "model/valuetext.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Members = std::vector<std::pair<std::string_view, std::string>>;

std::string JsonValue(const std::optional<std::string>& value) {
  return value ? JsonString(*value) : "null";
}

std::string JsonNumber(double value) { return std::isfinite(value) ? Decimal(value) : "null"; }

std::string JsonNumber(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}

/// The members in braces; spaced for reading, or as compact as JSON Lines writes it.
std::string JsonObject(const Members& members, bool compact) {
  std::string out = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out += compact ? "," : ", ";
    out += '"' + std::string(members[i].first) + (compact ? "\":" : "\": ") + members[i].second;
  }
  return out + '}';
}

std::string HostObject(const ReportRow& row, bool compact) {
  const std::optional<ReplyFigures> replies = ReplyFiguresOf(row);
  return JsonObject({{"row", std::to_string(row.number)},
                     {"name", JsonString(row.name)},
                     {"description", JsonString(row.description)},
                     {"address", JsonString(row.address)},
                     {"state", JsonValue(row.state)},
                     {"present", row.present ? "true" : "false"},
                     {"macAddress", JsonValue(MacAddressForScripts(row))},
                     {"dnsName", JsonValue(DnsNameForScripts(row))},
                     {"dnsNameMissing", JsonValue(WhyNoDnsName(row))},
                     {"vendor", JsonValue(row.vendor)},
                     {"lastSeen", row.lastSeen ? JsonString(Iso8601Local(*row.lastSeen)) : "null"},
                     {"sent", replies ? std::to_string(replies->sent) : "null"},
                     {"received", replies ? std::to_string(replies->received) : "null"},
                     {"lossRatio", replies ? JsonNumber(replies->lossRatio) : "null"},
                     {"rttMinMs", replies ? JsonNumber(replies->minimumMs) : "null"},
                     {"rttAvgMs", replies ? JsonNumber(replies->averageMs) : "null"},
                     {"rttMaxMs", replies ? JsonNumber(replies->maximumMs) : "null"}},
                    compact);
}

/// The elements in brackets: alone, one to a line under the indent; compact, in one line.
std::string JsonArray(const std::vector<std::string>& elements, bool compact,
                      std::string_view indent) {
  if (elements.empty()) return "[]";
  std::string out = "[";
  const std::string lineStart = compact ? "" : "\n" + std::string(indent) + "  ";
  for (std::size_t i = 0; i < elements.size(); ++i)
    out += (i == 0 ? "" : ",") + lineStart + elements[i];
  return out + (compact ? "]" : "\n" + std::string(indent) + "]");
}

}  // namespace

std::string JsonReport(const CheckReport& report, bool oneLine) {
  std::vector<std::string> notes;
  for (const std::string& note : report.notes) notes.push_back(JsonString(note));
  std::vector<std::string> hosts;
  for (const ReportRow& row : report.rows) hosts.push_back(HostObject(row, oneLine));
  const std::optional<std::string> dnsServer =
      report.dnsServer.empty() ? std::nullopt : std::optional(report.dnsServer);
  const Members members{{"title", JsonString(report.title)},
                        {"dnsServer", JsonValue(dnsServer)},
                        {"started", JsonString(Iso8601Local(report.started))},
                        {"durationSeconds", JsonNumber(report.duration.count())},
                        {"notes", JsonArray(notes, oneLine, "  ")},
                        {"hosts", JsonArray(hosts, oneLine, "  ")}};
  if (oneLine) return JsonObject(members, true) + '\n';
  // One member, and one host, to a line: readable as it is, and a diff of two checks
  // shows the hosts that changed.
  std::string out = "{\n";
  for (std::size_t i = 0; i < members.size(); ++i)
    out += "  \"" + std::string(members[i].first) + "\": " + members[i].second +
           (i + 1 < members.size() ? ",\n" : "\n");
  return out + "}\n";
}
