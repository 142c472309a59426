// lanterix-check's watch for strangers: its options and how they go together, the lines of
// --watch and --on-change's environment for new devices and moved hosts, --list-strangers'
// formats and the Prometheus series; the strangers' DNS names asked once and carried to
// every output.
#include "cli/formats.h"
#include "cli/historyformat.h"
#include "cli/historyrunner.h"
#include "cli/options.h"
#include "support/timezone.h"
#include "support/workingfolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::chrono;

ParsedCommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "lanterix-check");
  return ParseCommandLine(arguments);
}

TEST(StrangerOptions, AreTakenWithTheirValues) {
  const ParsedCommandLine watch = Parse({"--history", "--strangers", "--leave-out-randomised",
                                         "--away-days=7", "a.nwd"});
  ASSERT_EQ(watch.error, "");
  EXPECT_TRUE(watch.options.strangers.watch);
  EXPECT_TRUE(watch.options.strangers.rules.leaveOutRandomised);
  EXPECT_EQ(watch.options.strangers.rules.awayBeforeNew, days(7));
  EXPECT_TRUE(watch.options.strangers.names);
  EXPECT_FALSE(Parse({"--history", "--strangers", "--no-stranger-names", "a.nwd"})
                   .options.strangers.names);
  const ParsedCommandLine acknowledge = Parse({"--acknowledge=00-1B-21-0A-0B-0C,Anna's, phone", "a.nwd"});
  ASSERT_EQ(acknowledge.error, "");
  EXPECT_EQ(acknowledge.options.strangers.acknowledge,
            (std::pair<std::string, std::string>{"00:1b:21:0a:0b:0c", "Anna's, phone"}));
  EXPECT_EQ(Parse({"--list-strangers", "-f", "csv", "a.nwd"}).error, "");
}

TEST(StrangerOptions, ThatDoNotFitAreRefused) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--strangers", "a.nwd"}, "--strangers needs --history: the devices seen are remembered there"},
      {{"--strangers", "--history", "--changes", "a.nwd"}, "--strangers goes with a check"},
      {{"--leave-out-randomised", "--history", "a.nwd"},
       "--leave-out-randomised and --away-days go with --strangers"},
      {{"--away-days=0", "a.nwd"}, "--away-days takes a number of days from 1 to 36500, not '0'"},
      {{"--no-stranger-names", "--history", "a.nwd"}, "--no-stranger-names goes with --strangers"},
      {{"--acknowledge=printer", "a.nwd"},
       "--acknowledge takes MAC[,NOTE] such as 00:11:22:33:44:55,printer, not 'printer'"},
      {{"--list-strangers", "10.0.0.1"},
       "--list-strangers needs a description file: the history knows a network by its file"},
      {{"--list-strangers", "-w", "5", "a.nwd"}, "--list-strangers runs no check: not with --watch"},
      {{"--list-strangers", "-f", "prometheus", "a.nwd"},
       "--list-strangers writes a table, CSV or JSON"},
      {{"--list-strangers", "--acknowledge=00:11:22:33:44:55", "a.nwd"},
       "--list-strangers and --acknowledge: one at a time"},
      {{"--acknowledge=00:11:22:33:44:55", "--strangers", "--history", "a.nwd"},
       "--acknowledge runs no check: not with --strangers"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments.front();
}

const system_clock::time_point kNoon = sys_days{year{2024} / 5 / 1} + hours(10);

HostChange Stranger() {
  HostChange change;
  change.address = "10.0.0.57";
  change.kind = ChangeKind::New;
  change.at = change.since = kNoon;
  change.macAddress = "da:a1:19:0a:0b:0c";
  change.maker = "Phone\x1b[2J Inc.";
  return change;
}

HostChange Moved() {
  HostChange change;
  change.address = "10.0.0.57";
  change.name = "printer";
  change.kind = ChangeKind::Moved;
  change.at = change.since = kNoon;
  change.macAddress = "00:11:22:33:44:55";
  change.listedAddress = "10.0.0.13";
  return change;
}

TEST(StrangerChanges, AreLinesOfWatchAndEnvironmentsOfOnChange) {
  const LocalTimeZone zone("UTC0");
  EXPECT_EQ(AnnouncedChangeLine(Stranger(), false),
            "10:00:00  -  10.0.0.57  new (da:a1:19:0a:0b:0c, Phone\xEF\xBF\xBD[2J Inc., randomised)\n");
  HostChange named = Stranger();
  named.dnsName = "phone.lab.test";
  EXPECT_EQ(AnnouncedChangeLine(named, false),
            "10:00:00  -  10.0.0.57  new (da:a1:19:0a:0b:0c, phone.lab.test, "
            "Phone\xEF\xBF\xBD[2J Inc., randomised)\n");
  EXPECT_EQ(AnnouncedChangeLine(Moved(), false),
            "10:00:00  printer  10.0.0.57  moved (the list says 10.0.0.13)\n");
  std::map<std::string, std::string> stranger;
  for (auto& [name, value] : ChangeEnvironment(Stranger(), "Office", "/o.nwd")) stranger[name] = value;
  EXPECT_EQ(stranger["LANTERIX_KIND"], "new");
  EXPECT_EQ(stranger["LANTERIX_MAC"], "da:a1:19:0a:0b:0c");
  EXPECT_EQ(stranger["LANTERIX_MAKER"], "Phone\x1b[2J Inc.");  // a command gets it as it is
  EXPECT_EQ(stranger["LANTERIX_RANDOMISED"], "yes");
  for (auto& [name, value] : ChangeEnvironment(named, "Office", "/o.nwd")) stranger[name] = value;
  EXPECT_EQ(stranger["LANTERIX_DNS_NAME"], "phone.lab.test");
  EXPECT_EQ(stranger.count("LANTERIX_LISTED_ADDRESS"), 0u);
  std::map<std::string, std::string> moved;
  for (auto& [name, value] : ChangeEnvironment(Moved(), "Office", "/o.nwd")) moved[name] = value;
  EXPECT_EQ(moved["LANTERIX_KIND"], "moved");
  EXPECT_EQ(moved["LANTERIX_NAME"], "printer");
  EXPECT_EQ(moved["LANTERIX_LISTED_ADDRESS"], "10.0.0.13");
}

TEST(StrangerListReport, GivesEveryDeviceInEachFormat) {
  const LocalTimeZone zone("UTC0");
  StrangerList list{"Office", "/o.nwd", {}, {"Intel Corporate", ""}};
  list.strangers.push_back({"00:1b:21:0a:0b:0c", {"10.0.0.57", "fe80::1"}, kNoon, kNoon + hours(1),
                            "laptop.lan", true, "Anna's, \"work\""});
  list.strangers.push_back({"da:a1:19:00:00:01", {"10.0.0.70"}, kNoon, kNoon, "", false, ""});
  EXPECT_EQ(StrangerListReport(ReportFormat::Csv, list),
            "mac_address,addresses,maker,dns_name,first_seen,last_seen,randomised,acknowledged,"
            "note\r\n"
            "00:1b:21:0a:0b:0c,10.0.0.57 fe80::1,Intel Corporate,laptop.lan,"
            "2024-05-01T10:00:00.000+00:00,2024-05-01T11:00:00.000+00:00,false,true,"
            "\"Anna's, \"\"work\"\"\"\r\n"
            "da:a1:19:00:00:01,10.0.0.70,,,2024-05-01T10:00:00.000+00:00,"
            "2024-05-01T10:00:00.000+00:00,true,false,\r\n");
  const std::string json = StrangerListReport(ReportFormat::Json, list);
  EXPECT_NE(json.find("{\"macAddress\": \"da:a1:19:00:00:01\", \"addresses\": [\"10.0.0.70\"], "
                      "\"maker\": null, \"dnsName\": null, \"firstSeen\": "
                      "\"2024-05-01T10:00:00.000+00:00\", \"lastSeen\": "
                      "\"2024-05-01T10:00:00.000+00:00\", \"randomised\": true, "
                      "\"acknowledged\": false, \"note\": null}"),
            std::string::npos)
      << json;
  const std::string table = StrangerListReport(ReportFormat::Table, list);
  EXPECT_NE(table.find("00-1b-21-0a-0b-0c  10.0.0.57 fe80::1  Intel Corporate"), std::string::npos)
      << table;
  EXPECT_NE(StrangerListReport(ReportFormat::Table, {"Office", "/o.nwd", {}, {}}).find("None seen."),
            std::string::npos);
}

TEST(PrometheusReport, CountsTheUnacknowledgedStrangersAndDescribesEach) {
  CheckReport report;
  report.title = "Office";
  EXPECT_EQ(PrometheusReport(report).find("lanterix_strangers"), std::string::npos);
  report.strangers = std::vector<StrangerRow>{
      {"00:1b:21:0a:0b:0c", "10.0.0.57", "Intel", "", false, false,
       system_clock::time_point(seconds(1714557600))},
      {"da:a1:19:00:00:01", "10.0.0.70", "", "", true, true, system_clock::time_point(seconds(1714557000))}};
  const std::string text = PrometheusReport(report);
  EXPECT_NE(text.find("lanterix_strangers{network=\"Office\"} 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("lanterix_stranger_info{network=\"Office\",mac_address=\"00:1b:21:0a:0b:0c\","
                      "addresses=\"10.0.0.57\",vendor=\"Intel\",dns_name=\"\",randomised=\"0\","
                      "acknowledged=\"0\"} 1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("lanterix_stranger_last_seen_timestamp_seconds{network=\"Office\","
                      "mac_address=\"da:a1:19:00:00:01\"} 1714557000\n"),
            std::string::npos)
      << text;
}

// The names come from a stand-in for the file's DNS server that counts what it is asked.
class StrangerNamesTest : public WorkingFolderTest {
protected:
  void SetUp() override {
    HistoryChoices choices;
    choices.file = (MakeFreshFolder("history") / "h.sqlite").string();
    history_ = std::make_unique<CheckHistory>(choices, "/o.nwd");
  }

  /// What the watch saw at `at` recorded, the names asked of the stand-in.
  std::vector<HostChange> See(system_clock::time_point at, const std::vector<Sighting>& seen,
                              CheckReport* report = nullptr) {
    const OutboxLetters letters = [this](const std::vector<HostChange>& changes) {
      for (const HostChange& change : changes) lettersNamed_.push_back(change.dnsName);
      return std::vector<std::pair<std::string, std::string>>{};
    };
    const StrangerNamer namer = [this](const std::vector<std::string>& addresses) {
      asked_.insert(asked_.end(), addresses.begin(), addresses.end());
      std::vector<ReverseName> names;
      for (const std::string& address : addresses)
        names.push_back({true, address == "10.0.0.57" ? "laptop.lab.test" : ""});
      return names;
    };
    return history_->RecordSightings(seen, hosts_, at, {}, {}, report, letters, namer)
        .value_or(std::vector<HostChange>{});
  }

  std::unique_ptr<CheckHistory> history_;
  TComputers hosts_;
  std::vector<std::string> asked_;
  std::vector<std::string> lettersNamed_;
};

TEST_F(StrangerNamesTest, AreAskedOnceAndGoWithTheNewDeviceEverywhere) {
  CheckReport report;
  const auto changes = See(kNoon, {{"00:1b:21:0a:0b:0c", "fe80::1"},
                                   {"00:1b:21:0a:0b:0c", "10.0.0.57"},
                                   {"00:1b:21:0a:0b:0d", "10.0.0.58"}},
                           &report);
  EXPECT_EQ(asked_, (std::vector<std::string>{"10.0.0.57", "10.0.0.58"}));
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].dnsName, "laptop.lab.test");
  EXPECT_EQ(changes[1].dnsName, "");
  EXPECT_EQ(lettersNamed_, (std::vector<std::string>{"laptop.lab.test", ""}));
  ASSERT_TRUE(report.strangers);
  ASSERT_EQ(report.strangers->size(), 2u);
  const auto laptop = std::find_if(report.strangers->begin(), report.strangers->end(),
                                   [](const StrangerRow& row) { return row.addresses.find("10.0.0.57") != std::string::npos; });
  ASSERT_NE(laptop, report.strangers->end());
  EXPECT_EQ(laptop->dnsName, "laptop.lab.test");

  // Not asked again at the next rounds; the one without a name again after a day.
  asked_.clear();
  See(kNoon + minutes(1), {{"00:1b:21:0a:0b:0c", "10.0.0.57"}, {"00:1b:21:0a:0b:0d", "10.0.0.58"}});
  See(kNoon + hours(23), {{"00:1b:21:0a:0b:0c", "10.0.0.57"}, {"00:1b:21:0a:0b:0d", "10.0.0.58"}});
  EXPECT_TRUE(asked_.empty());
  See(kNoon + hours(25), {{"00:1b:21:0a:0b:0c", "10.0.0.57"}, {"00:1b:21:0a:0b:0d", "10.0.0.58"}});
  EXPECT_EQ(asked_, std::vector<std::string>{"10.0.0.58"});
}

}  // namespace
