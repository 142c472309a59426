// Prints a fixed report in one output format, or writes it to a file with the atomic
// writer; tests/cli/*.py read the output back with real parsers.
// Usage: format_samples REPORT FORMAT [FILE]
//   REPORT: awkward, reordered (awkward's hosts in another order, one host added), empty,
//           uptime-week (--uptime's report of awkward's network over 7 days; prometheus)
//           or strangers (--list-strangers' list of awkward's network; table, csv, json)
//   FORMAT: table, table-colour, csv, csv-continued (no header: a later check of --watch),
//           json, json-lines (one line: a check of --watch) or prometheus
#include "cli/formats.h"
#include "cli/historyformat.h"
#include "cli/uptimereport.h"
#include "model/atomicfile.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

ReportRow Host(int number, std::string name, std::string address, std::string description,
               std::optional<std::string> state, std::optional<std::string> mac = {},
               std::optional<std::string> dns = {}, std::optional<std::string> vendor = {}) {
  const bool present = state == "alive";
  return {number,           std::move(name), std::move(description), std::move(address),
          std::move(state), std::move(mac),  std::move(dns),         std::move(vendor),
          present};
}

// Every awkward case in one check; formats_parsed.py holds the same values.
CheckReport Awkward() {
  CheckReport report;
  report.title = "Lab \"A\", 2nd floor\\";
  report.dnsServer = "192.168.1.1";
  report.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714557600250));
  report.duration = std::chrono::duration<double>(4.213);
  report.notes = {"DNS names not read: the DNS server 192.168.1.1 did not answer", "\"odd\""};
  report.rows = {
      Host(1, "router", "192.168.1.1", "Internet router", "alive", "00-11-22-33-44-55",
           "router.lan", "Acme, Inc."),
      Host(2, "pc \"office\"", "192.168.1.20", "Office, 2nd floor", "dead"),
      Host(3, "back\\slash", "192.168.1.21", "line\nbreak\r\nand\rCR", "unknown", {},
           "-unknown-"),
      Host(4, "Zürich 東京", "10.0.0.1", "Käse 😀 e\u0301", std::nullopt),
      Host(5, "bad\xff\xfe utf8", "10.0.0.2",
           "\xe2\x82 truncated \xed\xa0\x80 surrogate \xc0\x80 overlong", "alive",
           "aa-bb-cc-dd-ee-ff", "bad\x01" "ctl.example", "\x1b[31mred"),
      Host(6, "twin", "10.0.0.3", "nul\0byte and\ttab"s, "alive"),
      Host(7, "twin", "10.0.0.3", "same name and address", "dead"),
      Host(8, "", "10.0.0.4", "", "weird"),
  };
  // What a history knows: when two of the hosts were last seen.
  report.rows[0].lastSeen = report.started;
  report.rows[4].lastSeen = report.started - std::chrono::hours(49);
  report.rows[1].present = true;  // dropped ping, answered on the local link
  // And their uptime over the last day.
  report.rows[0].dayUptime = 1.0;
  report.rows[1].dayUptime = 0.5;
  // Their ping runs: every reply (one under a millisecond), none, one of four.
  report.rows[0].replies = PingReplies{4, {500, 1000, 6000, 500}};
  report.rows[1].replies = PingReplies{4, {}};
  report.rows[5].replies = PingReplies{4, {3000}};
  return report;
}

// --uptime over the week before awkward's check, for its first two hosts.
UptimeReport UptimeWeek() {
  const CheckReport check = Awkward();
  UptimeReport report{check.title, check.started - std::chrono::days{7}, check.started, {}};
  report.rows.push_back({1, "router", "192.168.1.1", 0.99, std::chrono::hours{168}, 1,
                         std::chrono::minutes{100}});
  report.rows.push_back({2, "pc \"office\"", "192.168.1.20", 0.25, std::chrono::hours{20}, 3,
                         std::chrono::hours{10}});
  return report;
}

// The same hosts after a line was added to the file and the others moved; two hosts that
// share name and address keep their order (the first stands for both).
CheckReport Reordered() {
  CheckReport report = Awkward();
  const std::vector<ReportRow> rows = report.rows;
  report.rows = {Host(0, "added", "10.0.0.99", "a line added", "alive", "02-00-00-00-00-99")};
  for (const std::size_t n : {7, 2, 0, 5, 6, 4, 1, 3}) report.rows.push_back(rows[n]);
  for (std::size_t n = 0; n < report.rows.size(); ++n)
    report.rows[n].number = static_cast<int>(n) + 1;
  return report;
}

CheckReport Empty() { return {}; }

// Strangers of awkward's network: one seen at two addresses with a name, one at one
// address without, acknowledged with an awkward note; formats_parsed.py holds the same.
StrangerList Strangers() {
  const CheckReport check = Awkward();
  StrangerList list{check.title, "/etc/lanterix/lab \"a\".nwd", {}, {"Acme, \"Inc.\"", ""}};
  list.strangers.push_back({"00:1b:21:0a:0b:0c", {"192.168.1.57", "fe80::21b:21ff:fe0a:b0c"},
                            check.started - std::chrono::hours(1), check.started,
                            "laptop.lab.test", false, ""});
  list.strangers.push_back({"da:a1:19:00:00:01", {"192.168.1.70"}, check.started - std::chrono::hours(2),
                            check.started - std::chrono::hours(2), "", true, "Anna's, phone\n2"});
  return list;
}

std::optional<CheckReport> ReportCalled(const std::string& name) {
  if (name == "awkward") return Awkward();
  if (name == "reordered") return Reordered();
  if (name == "empty") return Empty();
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: format_samples awkward|reordered|empty|uptime-week|strangers FORMAT [FILE]\n";
    return 2;
  }
  const std::string formatName = argv[2];
  ReportLayout layout;
  layout.colour = formatName == "table-colour";
  layout.header = formatName != "csv-continued";
  layout.stream = formatName == "json-lines";
  std::optional<ReportFormat> format = ParseReportFormat(formatName);
  if (layout.colour) format = ReportFormat::Table;
  if (!layout.header) format = ReportFormat::Csv;
  if (layout.stream) format = ReportFormat::Json;
  const std::optional<CheckReport> report = ReportCalled(argv[1]);
  const bool week = std::string(argv[1]) == "uptime-week";
  const bool strangers = std::string(argv[1]) == "strangers";
  if (!format || (!report && !week && !strangers)) {
    std::cerr << "unknown report or format\n";
    return 2;
  }
  const std::string text = week        ? WriteUptimeReport(*format, UptimeWeek())
                           : strangers ? StrangerListReport(*format, Strangers())
                                       : WriteReport(*format, *report, layout);
  if (argc == 3) {
    std::cout << text;
    return std::cout.flush() ? 0 : 1;
  }
  try {
    WriteFileAtomically(argv[3], text);
  } catch (const FileWriteError& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
