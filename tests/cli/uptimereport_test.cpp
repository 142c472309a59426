#include "cli/uptimereport.h"
#include "support/timezone.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

const system_clock::time_point kMidnight = sys_days{2024y / 5 / 1};

TComputer Listed(const std::string& name, const std::string& address) {
  TComputer host;
  host.Name = name;
  host.IPAddress = address;
  return host;
}

// Checked all day; the router was dead from 02:10 to 02:55, the printer only came at noon.
NetworkHistory History() {
  NetworkHistory history;
  HostHistory router;
  router.memory.address = "192.168.1.1";
  router.memory.firstSeen = kMidnight - days{3};
  router.memory.state = "alive";
  LoggedChange down;
  down.at = kMidnight + 2h + 10min;
  down.fromState = "alive";
  down.toState = "dead";
  LoggedChange up = down;
  up.at = kMidnight + 2h + 55min;
  std::swap(up.fromState, up.toState);
  router.changes = {down, up};
  // An hour of 60 checks by their median, then a check of its own.
  router.replies = {{kMidnight + 1h, kMidnight + 2h, 60, 240, 228, 2000, 500, 9000},
                    {kMidnight + 23h, kMidnight + 23h, 1, 4, 4, 4000, 3000, 5000}};
  HostHistory printer;
  printer.memory.address = "192.168.1.5";
  printer.memory.firstSeen = kMidnight + 12h;
  printer.memory.state = "alive";
  history.hosts = {router, printer};
  history.indexOf = {{"192.168.1.1", 0}, {"192.168.1.5", 1}};
  history.spans = {{kMidnight - days{3}, kMidnight + days{1}, 1000}};
  return history;
}

UptimeReport Report() {
  const TComputers hosts = {Listed("router", "192.168.1.1"), Listed("printer", "192.168.1.5"),
                            Listed("printer again", "192.168.1.5"), Listed("new", "192.168.1.9")};
  return MakeUptimeReport("Office", hosts, History(), kMidnight, kMidnight + days{1});
}

TEST(MakeUptimeReport, OneRowPerAddressAndNoFiguresForHostsNeverChecked) {
  const UptimeReport report = Report();
  ASSERT_EQ(report.rows.size(), 3u);
  const UptimeRow& router = report.rows[0];
  EXPECT_NEAR(*router.ratio, 1 - 45.0 / (24 * 60), 1e-12);
  EXPECT_EQ(router.checked, hours{24});
  EXPECT_EQ(router.outages, 1);
  EXPECT_EQ(router.longestOutage, minutes{45});
  EXPECT_EQ(report.rows[1].checked, hours{12});
  EXPECT_EQ(router.medianMs, 2.0);
  EXPECT_NEAR(*router.lossRatio, 12.0 / 244, 1e-12);
  EXPECT_FALSE(report.rows[1].medianMs.has_value());
  EXPECT_FALSE(report.rows[1].lossRatio.has_value());
  EXPECT_EQ(report.rows[2].number, 4);
  EXPECT_FALSE(report.rows[2].ratio.has_value());
}

TEST(UptimeTable, ColumnsAlignedAndADashForNoValue) {
  const LocalTimeZone zone("UTC0");
  EXPECT_EQ(UptimeTable(Report()),
            "Office\n"
            "Uptime from 2024-05-01 00:00 to 2024-05-02 00:00\n"
            "\n"
            "#  Name     Address        Uptime  Checked     Outages  Longest outage  Median   Loss\n"
            "1  router   192.168.1.1   96.87 %  1 d 0 h           1  45 min            2 ms  4.9 %\n"
            "2  printer  192.168.1.5  100.00 %  12 h 0 min        0  -                    -      -\n"
            "4  new      192.168.1.9         -  -                 -  -                    -      -\n");
}

}  // namespace
