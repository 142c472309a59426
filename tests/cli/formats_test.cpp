#include "cli/formats.h"
#include "support/timezone.h"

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
  report.rows[0].replies = PingReplies{4, {1000, 1000, 5000}};
  report.rows[1].replies = PingReplies{4, {}};
  return report;
}

TEST(TableReport, AlignsColumnsByDisplayedWidthAndEndsWithTheSummary) {
  const LocalTimeZone utc("UTC0");
  // "Zürich 東" takes 9 columns in 11 bytes; row 10 widens the right-aligned # column.
  EXPECT_EQ(TableReport(SmallReport(), false),
            "Home\n"
            "DNS server 192.168.1.1\n"
            "\n"
            " #  Name       Address      State  Present  Replies  Loss  Min/avg/max ms  "
            "MAC address        Vendor      DNS name    Description\n"
            " 1  router     192.168.1.1  alive  yes          3/4   25%  1/2/5           "
            "00-11-22-33-44-55  Acme, Inc.  router.lan  Internet router\n"
            " 2  Z\xC3\xBCrich \xE6\x9D\xB1  10.0.0.1     dead   yes          0/4  100%  -               "
            "-                  -           -\n"
            "10  pc         10.0.0.20    -      no             -     -  -               "
            "-                  -           -           say \"hi\"\xEF\xBF\xBDthere\n"
            "1 alive, 1 dead, 1 unknown; 1 present without answering ping; checked 10:00:04 in "
            "4.2 s\n");
}

TEST(SummaryLine, CountsTheStatesAndGivesTheLocalTimeTheCheckEnded) {
  const LocalTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  CheckReport report = SmallReport();
  report.rows.push_back(Host(11, "x", "10.0.0.30", "alive"));
  EXPECT_EQ(SummaryLine(report),
            "2 alive, 1 dead, 1 unknown; 1 present without answering ping; checked 12:00:04 in "
            "4.2 s\n");
  report.rows.clear();
  report.duration = duration<double>(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(SummaryLine(report), "no hosts; checked 12:00:00 in nan s\n");
  EXPECT_EQ(TableReport(report, false).substr(0, 19), "Home\nDNS server 192");
  report.dnsServer.clear();
  EXPECT_EQ(TableReport(report, false).substr(0, 19), "Home\nNo DNS server\n");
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

TEST(TableReport, ShowsEveryMacAddressWithLowerCaseDashes) {
  CheckReport report;
  report.rows = {Host(1, "a", "10.0.0.1", "alive", "00:1A:2B:3C:4D:5E"),
                 Host(2, "b", "10.0.0.2", "alive", "00-1A-2B-3C-4D-5F")};
  const std::string table = TableReport(report, false);
  EXPECT_NE(table.find("00-1a-2b-3c-4d-5e"), std::string::npos) << table;
  EXPECT_NE(table.find("00-1a-2b-3c-4d-5f"), std::string::npos) << table;
}

TEST(WatchChangeLine, GivesLocalTimeHostAndBothStatesWithPresenceWherePingMissedIt) {
  const LocalTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  const system_clock::time_point when(milliseconds(1714557603000));
  EXPECT_EQ(WatchChangeLine(when, "router", "192.168.1.1", {"alive", true}, {"dead", false}, false),
            "12:00:03  router  192.168.1.1  changed  alive -> dead\n");
  EXPECT_EQ(WatchChangeLine(when, "new\n", "10.0.0.9", {std::nullopt, false}, {"alive", true}, true),
            "12:00:03  new\xEF\xBF\xBD  10.0.0.9  changed  - -> \x1b[32malive\x1b[0m\n");
  EXPECT_EQ(WatchChangeLine(when, "pc", "10.0.0.9", {"alive", true}, {"dead", true}, false),
            "12:00:03  pc  10.0.0.9  changed  alive -> dead (present)\n");
  EXPECT_EQ(WatchChangeLine(when, "pc", "10.0.0.9", {"dead", true}, {"dead", false}, false),
            "12:00:03  pc  10.0.0.9  changed  dead (present) -> dead\n");
}

TEST(CsvReport, HasHeaderCrlfEmptyFieldsForNoValueAndTheCheckTime) {
  const LocalTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::string rows =
      "1,router,Internet router,192.168.1.1,alive,true,00:11:22:33:44:55,router.lan,"
      "\"Acme, Inc.\",2024-05-01T12:00:00.250+02:00,4,3,0.25,1,2.333,5\r\n"
      "2,Z\xC3\xBCrich \xE6\x9D\xB1,,10.0.0.1,dead,true,,,,2024-05-01T12:00:00.250+02:00,4,0,1,,,\r\n"
      "10,pc,\"say \"\"hi\"\"\nthere\",10.0.0.20,,false,,,,2024-05-01T12:00:00.250+02:00,,,,,,\r\n";
  EXPECT_EQ(CsvReport(SmallReport()),
            "row,name,description,address,state,present,mac_address,dns_name,vendor,started,"
            "sent,received,loss,rtt_min_ms,rtt_avg_ms,rtt_max_ms\r\n" +
                rows);
  EXPECT_EQ(CsvReport(SmallReport(), false), rows);  // a later check of --watch
}

// What scripts get in place of what the window shows.
TEST(ValuesForScripts, MacAddressesInColonFormDnsNamesOnlyWhereThereIsOne) {
  const struct {
    std::optional<std::string> mac;
    std::optional<std::string> expected;
  } macs[] = {
      {"00-11-22-aA-bB-FF", "00:11:22:aa:bb:ff"},  // as arp printed it
      {"00:11:22:33:44:55", "00:11:22:33:44:55"},
      {"0g-11-22-33-44-55", "0g-11-22-33-44-55"},  // no MAC address: as printed
      {"00-11-22-33-44", "00-11-22-33-44"},
      {"00-11-22-33-44-55-66", "00-11-22-33-44-55-66"},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : macs) {
    ReportRow row;
    row.macAddress = c.mac;
    EXPECT_EQ(MacAddressForScripts(row), c.expected) << c.mac.value_or("(none)");
  }
  const struct {
    std::optional<std::string> dnsName;
    std::optional<std::string> name;
    std::optional<std::string> why;
  } names[] = {
      {"router.lan", "router.lan", std::nullopt},
      {"-unknown-", std::nullopt, "no name"},  // the lookup found none
      {"", std::nullopt, "no name"},
      {std::nullopt, std::nullopt, "not read"},
  };
  for (const auto& c : names) {
    ReportRow row;
    row.dnsName = c.dnsName;
    EXPECT_EQ(DnsNameForScripts(row), c.name) << c.dnsName.value_or("(none)");
    EXPECT_EQ(WhyNoDnsName(row), c.why) << c.dnsName.value_or("(none)");
  }
}

TEST(JsonReport, OnOneLineForAStream) {
  CheckReport report = SmallReport();
  report.notes = {"DNS names not read: nslookup was not found"};
  const std::string line = JsonReport(report, true);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_NE(line.find(",\"notes\":[\"DNS names not read: nslookup was not found\"],"),
            std::string::npos);
  EXPECT_NE(JsonReport(report).find("\n  \"notes\": [\n    \"DNS names"), std::string::npos);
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
