#include "cli/formats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace {

using namespace std::chrono;

ReportRow Host(int number, std::string name, std::string address,
               std::optional<std::string> state, std::optional<std::string> mac = {},
               std::optional<std::string> vendor = {}, std::optional<std::string> dns = {},
               std::string description = {}) {
  const bool present = state == "alive";
  return {number,           std::move(name), std::move(description), std::move(address),
          std::move(state), std::move(mac),  std::move(dns),         std::move(vendor),
          present};
}

CheckReport SmallReport() {
  CheckReport report;
  report.title = "Home";
  report.dnsServer = "192.168.1.1";
  report.started = system_clock::time_point(milliseconds(1714557600250));
  report.duration = duration<double>(4.2126);
  report.rows = {
      Host(1, "router", "192.168.1.1", "alive", "00-11-22-33-44-55", "Acme, Inc.", "router.lan",
           "Internet router"),
      Host(2, "Z\xC3\xBCrich \xE6\x9D\xB1", "10.0.0.1", "dead"),
      Host(10, "pc", "10.0.0.20", std::nullopt, {}, {}, {}, "say \"hi\"\nthere"),
  };
  report.rows[1].present = true;  // dropped ping, answered on the local link
  return report;
}

TEST(TableReport, AlignsColumnsByDisplayedWidth) {
  // "Zürich 東" takes 9 columns in 11 bytes; row 10 widens the right-aligned # column.
  EXPECT_EQ(TableReport(SmallReport(), false),
            "Home\n"
            "DNS server 192.168.1.1, started 2024-05-01T10:00:00.250Z, took 4.213 s\n"
            "\n"
            " #  Name       Address      State  Present  MAC address        Vendor      DNS name    "
            "Description\n"
            " 1  router     192.168.1.1  alive  yes      00-11-22-33-44-55  Acme, Inc.  router.lan  "
            "Internet router\n"
            " 2  Z\xC3\xBCrich \xE6\x9D\xB1  10.0.0.1     dead   yes      -                  -           "
            "-\n"
            "10  pc         10.0.0.20    -      no       -                  -           -           "
            "say \"hi\"\xEF\xBF\xBDthere\n");
}

TEST(TableReport, ColoursOnlyTheStateAndKeepsTheLayout) {
  CheckReport report = SmallReport();
  report.rows.push_back(Host(11, "x", "10.0.0.30", "unknown"));
  const std::string plain = TableReport(report, false);
  std::string coloured = TableReport(report, true);
  EXPECT_NE(coloured.find("\x1b[32malive\x1b[0m "), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[31mdead\x1b[0m "), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[33munknown\x1b[0m"), std::string::npos);
  for (const std::string code : {"\x1b[32m", "\x1b[31m", "\x1b[33m", "\x1b[0m"})
    for (std::size_t at; (at = coloured.find(code)) != std::string::npos;)
      coloured.erase(at, code.size());
  EXPECT_EQ(coloured, plain);
}

TEST(TableReport, SendsNoControlCharactersFromTheFile) {
  CheckReport report;
  report.title = "evil\x1b]0;title\x07";
  report.rows = {Host(1, "a\x1b[2J", "10.0.0.1", "alive", {}, "\x9b" "31m")};
  const std::string table = TableReport(report, false);
  for (const char c : table)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << table;
}

TEST(WatchChangeLine, GivesTimeHostAndBothStatesWithPresenceWherePingMissedIt) {
  const system_clock::time_point when(milliseconds(1714557603000));
  EXPECT_EQ(WatchChangeLine(when, "router", "192.168.1.1", {"alive", true}, {"dead", false}, false),
            "2024-05-01T10:00:03.000Z  router  192.168.1.1  alive -> dead\n");
  EXPECT_EQ(WatchChangeLine(when, "new\n", "10.0.0.9", {std::nullopt, false}, {"alive", true}, true),
            "2024-05-01T10:00:03.000Z  new\xEF\xBF\xBD  10.0.0.9  - -> \x1b[32malive\x1b[0m\n");
  EXPECT_EQ(WatchChangeLine(when, "pc", "10.0.0.9", {"alive", true}, {"dead", true}, false),
            "2024-05-01T10:00:03.000Z  pc  10.0.0.9  alive -> dead (present)\n");
  EXPECT_EQ(WatchChangeLine(when, "pc", "10.0.0.9", {"dead", true}, {"dead", false}, false),
            "2024-05-01T10:00:03.000Z  pc  10.0.0.9  dead (present) -> dead\n");
}

TEST(CsvReport, HasHeaderCrlfAndEmptyFieldsForNoValue) {
  EXPECT_EQ(CsvReport(SmallReport()),
            "row,name,description,address,state,mac_address,dns_name,vendor,present\r\n"
            "1,router,Internet router,192.168.1.1,alive,00-11-22-33-44-55,router.lan,"
            "\"Acme, Inc.\",true\r\n"
            "2,Z\xC3\xBCrich \xE6\x9D\xB1,,10.0.0.1,dead,,,,true\r\n"
            "10,pc,\"say \"\"hi\"\"\nthere\",10.0.0.20,,,,,false\r\n");
}

TEST(DurationThatIsNotFinite, IsNullInJsonAndNaNForPrometheus) {
  CheckReport report;
  report.duration = duration<double>(std::numeric_limits<double>::quiet_NaN());
  EXPECT_NE(JsonReport(report).find("\"durationSeconds\": null,"), std::string::npos);
  EXPECT_NE(PrometheusReport(report).find(
                "lanterix_check_duration_seconds{network=\"\",dns_server=\"\"} NaN\n"),
            std::string::npos);
  report.duration = duration<double>(std::numeric_limits<double>::infinity());
  EXPECT_NE(PrometheusReport(report).find("} +Inf\n"), std::string::npos);
}

}  // namespace
