// Prints a fixed report in one output format, or writes it to a file with the atomic
// writer; tests/cli/*.py read the output back with real parsers.
// Usage: format_samples awkward|empty table|table-colour|csv|json|prometheus [FILE]
#include "cli/atomicfile.h"
#include "cli/formats.h"

#include <chrono>
#include <iostream>
#include <string>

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
  report.rows[1].present = true;  // dropped ping, answered on the local link
  return report;
}

CheckReport Empty() { return {}; }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: format_samples awkward|empty FORMAT [FILE]\n";
    return 2;
  }
  const std::string which = argv[1], formatName = argv[2];
  const bool colour = formatName == "table-colour";
  const auto format = colour ? ReportFormat::Table : ParseReportFormat(formatName);
  if (!format || (which != "awkward" && which != "empty")) {
    std::cerr << "unknown report or format\n";
    return 2;
  }
  const std::string text = WriteReport(*format, which == "awkward" ? Awkward() : Empty(), colour);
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
