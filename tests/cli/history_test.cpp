// lanterix-check's history on the command line: the options and how they go together,
// the times --since takes, how --on-change's command is split, and what is printed from
// the history (the change log, last seen, --watch's lines, the command's environment,
// the last-seen series for Prometheus).
#include "cli/commandwords.h"
#include "cli/formats.h"
#include "cli/historyformat.h"
#include "cli/historyreading.h"
#include "cli/options.h"
#include "cli/timeargument.h"
#include "history/historypath.h"
#include "history/historystore.h"
#include "support/timezone.h"
#include "support/workingfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

namespace {

using namespace std::chrono;
using namespace std::string_literals;

ParsedCommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "lanterix-check");
  return ParseCommandLine(arguments);
}

TEST(HistoryOptions, AreTakenWithTheirValues) {
  const ParsedCommandLine recording =
      Parse({"--history", "--gone-after=5", "--keep-days", "30", "--unsteady-loss=75",
             "--on-change=notify 'two words' \"it's\"", "net.nwd"});
  ASSERT_EQ(recording.error, "");
  const HistoryChoices& history = recording.options.history;
  EXPECT_EQ(history.file, "");  // the default file
  EXPECT_EQ(history.goneAfter, 5);
  EXPECT_EQ(history.keepDays, 30);
  EXPECT_EQ(history.unsteadyLossPercent, 75);
  EXPECT_EQ(history.onChange, (std::vector<std::string>{"notify", "two words", "it's"}));
  EXPECT_EQ(history.query, HistoryQuery::None);

  const ParsedCommandLine changes =
      Parse({"--changes", "--since=24h", "--history=/var/h.sqlite", "-f", "json", "net.nwd"});
  ASSERT_EQ(changes.error, "");
  EXPECT_EQ(changes.options.history.query, HistoryQuery::Changes);
  EXPECT_EQ(changes.options.history.file, "/var/h.sqlite");
  ASSERT_TRUE(changes.options.history.since);
  EXPECT_EQ(changes.options.history.since->before, hours(24));

  EXPECT_EQ(Parse({"--last-seen", "-o", "seen.csv", "net.nwd"}).options.history.query,
            HistoryQuery::LastSeen);

  const ParsedCommandLine uptime =
      Parse({"--uptime", "--since=7d", "--until", "2024-05-01T12:00Z", "-fprometheus", "net.nwd"});
  ASSERT_EQ(uptime.error, "");
  EXPECT_EQ(uptime.options.history.query, HistoryQuery::Uptime);
  ASSERT_TRUE(uptime.options.history.since && uptime.options.history.until);
  EXPECT_EQ(uptime.options.history.since->before, days(7));
  EXPECT_EQ(uptime.options.history.until->moment, sys_days(2024y / 5 / 1) + hours(12));
  // Without --history nothing is recorded.
  EXPECT_FALSE(Parse({"net.nwd"}).options.history.file);
}

TEST(HistoryOptions, ThatDoNotFitAreRefused) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--history", "10.0.0.1"},
       "--history needs a description file: the history knows a network by its file"},
      {{"--history", "-"},
       "--history needs a description file: the history knows a network by its file"},
      {{"--gone-after=0", "--history", "a.nwd"},
       "--gone-after takes a number of checks from 1 to 10, not '0'"},
      {{"--gone-after=11", "--history", "a.nwd"},
       "--gone-after takes a number of checks from 1 to 10, not '11'"},
      {{"--keep-days=0", "--history", "a.nwd"},
       "--keep-days takes a number of days from 1 to 36500, not '0'"},
      {{"--keep-days=1y", "--history", "a.nwd"},
       "--keep-days takes a number of days from 1 to 36500, not '1y'"},
      {{"--gone-after=2", "a.nwd"}, "--gone-after goes with --history and a check"},
      {{"--unsteady-loss=50", "a.nwd"}, "--unsteady-loss goes with --history and a check"},
      {{"--unsteady-loss=0", "--history", "a.nwd"},
       "--unsteady-loss takes a share of lost requests from 1 to 100 (percent), not '0'"},
      {{"--unsteady-loss=50%", "--history", "a.nwd"},
       "--unsteady-loss takes a share of lost requests from 1 to 100 (percent), not '50%'"},
      {{"--on-change=x", "a.nwd"}, "--on-change goes with --history and a check"},
      {{"--on-change=x", "--history", "--changes", "a.nwd"},
       "--on-change goes with --history and a check"},
      {{"--on-change=say 'hello", "--history", "a.nwd"}, "--on-change: a quote (') is left open"},
      {{"--on-change=  ", "--history", "a.nwd"}, "--on-change: it names no program"},
      {{"--changes", "--last-seen", "a.nwd"}, "--changes, --last-seen and --uptime: one at a time"},
      {{"--uptime", "--changes", "a.nwd"}, "--changes, --last-seen and --uptime: one at a time"},
      {{"--uptime", "10.0.0.1"}, "--uptime needs a description file"},
      {{"--uptime", "-j4", "a.nwd"}, "--uptime runs no check: not with --jobs"},
      {{"--until=1d", "a.nwd"}, "--until goes with --uptime"},
      {{"--until=1d", "--changes", "a.nwd"}, "--until goes with --uptime"},
      {{"--uptime", "--until=noon", "a.nwd"},
       "--until takes a time such as 2024-05-01, 2024-05-01T08:30, 24h or 7d, not 'noon'"},
      {{"--changes", "10.0.0.1"}, "--changes needs a description file"},
      {{"--last-seen", "-"}, "--last-seen needs a description file"},
      {{"--changes", "-w", "5", "a.nwd"}, "--changes runs no check: not with --watch"},
      {{"--last-seen", "-t", "t.txt", "a.nwd"}, "--last-seen runs no check: not with --transcript"},
      {{"--changes", "-f", "prometheus", "a.nwd"},
       "--changes writes a table, CSV or JSON, not prometheus"},
      {{"--since=1d", "a.nwd"}, "--since goes with --changes or --uptime"},
      {{"--since=1d", "--last-seen", "a.nwd"}, "--since goes with --changes or --uptime"},
      {{"--changes", "--since=yesterday", "a.nwd"},
       "--since takes a time such as 2024-05-01, 2024-05-01T08:30, 24h or 7d, not 'yesterday'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments.front();
  }
}

TEST(UsageText, ListsTheHistoryOptions) {
  const std::string usage = UsageText();
  for (const char* option : {"--history[=HISTORY]", "--gone-after", "--keep-days", "--on-change",
                             "--changes", "--since", "--last-seen", "--uptime", "--until",
                             "LANTERIX_NAME",
                             "LANTERIX_STATE", "LANTERIX_MAC"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(TimeArgument, TakesDatesTimesAndSpansBeforeNow) {
  const LocalTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const sys_days may1 = year{2024} / 5 / 1;  // summer time: UTC+2
  const sys_days jan15 = year{2024} / 1 / 15;  // winter time: UTC+1
  const struct {
    const char* text;
    system_clock::time_point expected;
  } moments[] = {
      {"2024-05-01", may1 - hours(2)},
      {"2024-01-15", jan15 - hours(1)},
      {"2024-05-01T08:30", may1 + hours(6) + minutes(30)},
      {"2024-05-01 08:30:15", may1 + hours(6) + minutes(30) + seconds(15)},
      {"2024-05-01T08:30Z", may1 + hours(8) + minutes(30)},
      {"2024-05-01T08:30:00+05:30", may1 + hours(3)},
      {"2024-05-01T08:30-0100", may1 + hours(9) + minutes(30)},
      {"2024-05-01T08:30+02", may1 + hours(6) + minutes(30)},
      {"2024-05-01T08:30:15.250+02:00", may1 + hours(6) + minutes(30) + milliseconds(15250)},
      {"2024-05-01 08:30:15.5", may1 + hours(6) + minutes(30) + milliseconds(15500)},
      {"2024-02-29T23:59:59Z", sys_days(year{2024} / 2 / 29) + hours(23) + minutes(59) + seconds(59)},
  };
  const system_clock::time_point now = may1 + hours(12);
  for (const auto& c : moments) {
    const std::optional<TimeArgument> time = ParseTimeArgument(c.text, now).time;
    ASSERT_TRUE(time) << c.text;
    EXPECT_EQ(time->At(now), c.expected) << c.text;
  }
  const struct {
    const char* text;
    minutes before;
  } spans[] = {{"90m", minutes(90)}, {"24h", hours(24)}, {"7d", days(7)}, {"2w", weeks(2)},
               {"0h", minutes(0)}};
  for (const auto& c : spans) {
    const std::optional<TimeArgument> time = ParseTimeArgument(c.text, now).time;
    ASSERT_TRUE(time) << c.text;
    EXPECT_EQ(time->At(now), now - c.before) << c.text;
  }
  for (const char* wrong :
       {"", "h", "24", "24x", "-1d", "1.5h", "999999d", "2024-5-1", "2024-13-01", "2023-02-29",
        "2024-05-01T", "2024-05-01T8:30", "2024-05-01T24:00", "2024-05-01T08:60",
        "2024-05-01T08:30:61", "2024-05-01Z", "2024-05-01T08:30+2", "2024-05-01T08:30+02:",
        "2024-05-01T08:30 ", "2024/05/01", "yesterday", "2024-05-01T08:30.5",
        "2024-05-01T08:30:15.", "2024-05-01T08:30:15.1234567890", "2024-05-01T08:30:15,5"}) {
    const TimeArgumentReading reading = ParseTimeArgument(wrong, now);
    EXPECT_FALSE(reading.time) << wrong;
    EXPECT_EQ(reading.refused, "") << wrong;
  }
}

// The clock holds times from 1677 to 2262 only: a time beyond them, or a span that
// reaches back further, is refused with the reason, never read as another time.
TEST(TimeArgument, RefusesTimesThatCannotBeHeld) {
  const LocalTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const system_clock::time_point now = sys_days(year{2024} / 5 / 1);
  const std::string before = "is before 1970-01-01, the earliest time Lanterix holds";
  const std::string after = "is after 2261-12-31, the latest time Lanterix holds";
  const std::string back = "reaches back before 1970-01-01, the earliest time Lanterix holds";
  const struct {
    const char* text;
    std::string refused;
  } cases[] = {
      {"1500-01-01", before},       {"1969-12-31T23:59:59Z", before},
      {"1969-12-31", before},       {"2300-01-01", after},
      {"9999-12-31T23:59Z", after}, {"2262-01-01T00:00+00:00", after},
      {"20000w", back},             {"99999d", back},
      {"2871w", back},
  };
  for (const auto& c : cases) {
    const TimeArgumentReading reading = ParseTimeArgument(c.text, now);
    EXPECT_FALSE(reading.time) << c.text;
    EXPECT_EQ(reading.refused, c.refused) << c.text;
  }
  for (const char* held : {"1970-01-01T00:00Z", "2261-12-31T23:59:59.999Z", "2800w"})
    EXPECT_TRUE(ParseTimeArgument(held, now).time) << held;
  EXPECT_EQ(Parse({"--uptime", "--since=1500-01-01", "net.nwd"}).error,
            "--since=1500-01-01: " + before);
}

TEST(SplitCommandWords, SplitsAtBlanksAndKeepsQuotedPartsWhole) {
  const struct {
    const char* command;
    std::vector<std::string> words;
  } cases[] = {
      {"notify-send", {"notify-send"}},
      {"  /usr/bin/curl \t-d  x ", {"/usr/bin/curl", "-d", "x"}},
      {"sh -c 'echo \"$LANTERIX_NAME\"'", {"sh", "-c", "echo \"$LANTERIX_NAME\""}},
      {"say \"it's\" 'a \"b\"'", {"say", "it's", "a \"b\""}},
      {"a'b c'd", {"ab cd"}},  // quoted parts join the word around them
      {"x '' \"\"", {"x", "", ""}},
      {"$(reboot) `id` ; | > \\n *", {"$(reboot)", "`id`", ";", "|", ">", "\\n", "*"}},
  };
  for (const auto& c : cases) {
    const CommandWords split = SplitCommandWords(c.command);
    EXPECT_EQ(split.error, "") << c.command;
    EXPECT_EQ(split.words, c.words) << c.command;
  }
  EXPECT_EQ(SplitCommandWords("say 'hi").error, "a quote (') is left open");
  EXPECT_EQ(SplitCommandWords("say \"hi").error, "a quote (\") is left open");
  EXPECT_EQ(SplitCommandWords(" \t").error, "it names no program");
}

// ---- what is printed --------------------------------------------------------------------

const system_clock::time_point kNoon = sys_days(year{2024} / 5 / 1) + hours(10);  // 12:00 CEST

LoggedChange Change(minutes after, std::string name, std::string from, std::string to,
                    std::pair<bool, bool> presence, ChangeKind kind,
                    std::optional<system_clock::time_point> lastSeen = std::nullopt,
                    std::string mac = "", std::string dns = "") {
  LoggedChange change;
  change.at = kNoon + after;
  change.address = "192.168.1.20";
  change.name = std::move(name);
  change.fromState = std::move(from);
  change.toState = std::move(to);
  change.wasPresent = presence.first;
  change.isPresent = presence.second;
  change.kind = kind;
  change.lastSeen = lastSeen;
  change.macAddress = std::move(mac);
  change.dnsName = std::move(dns);
  return change;
}

ChangeLogList SmallLog() {
  return {"Office \"A\"",
          "/etc/lanterix/office.nwd",
          kNoon - hours(1),
          {// Dropped ping, still on the local link.
           Change(minutes(0), "pc, \"office\"\nnext", "alive", "dead", {true, true},
                  ChangeKind::Changed, kNoon - minutes(1), "00-11-22-33-44-55", "pc.lan"),
           // Missed since minute 1, gone at the third missed check: presence went, and the
           // states of its check say nothing.
           Change(minutes(3), "pc", "dead", "dead", {false, false}, ChangeKind::Went,
                  kNoon),
           Change(minutes(9), "pc", "dead", "alive", {false, true}, ChangeKind::Came, kNoon)}};
}

ChangeLogList NoChanges() {
  ChangeLogList none = SmallLog();
  none.changes.clear();
  none.since.reset();
  return none;
}

class ChangeLogReportTest : public testing::Test {
  const LocalTimeZone zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(ChangeLogReportTest, GivesEveryChangeInCsvAndJson) {
  EXPECT_EQ(ChangeLogReport(ReportFormat::Csv, SmallLog()),
            "time,name,address,change,from_state,to_state,was_present,present,last_seen,"
            "mac_address,dns_name\r\n"
            "2024-05-01T12:00:00.000+02:00,\"pc, \"\"office\"\"\nnext\",192.168.1.20,changed,alive,"
            "dead,true,true,2024-05-01T11:59:00.000+02:00,00:11:22:33:44:55,pc.lan\r\n"
            "2024-05-01T12:03:00.000+02:00,pc,192.168.1.20,went,dead,dead,true,false,"
            "2024-05-01T12:00:00.000+02:00,,\r\n"
            "2024-05-01T12:09:00.000+02:00,pc,192.168.1.20,came,dead,alive,false,true,"
            "2024-05-01T12:00:00.000+02:00,,\r\n");
  EXPECT_EQ(
      ChangeLogReport(ReportFormat::Json, SmallLog()),
      "{\n"
      "  \"title\": \"Office \\\"A\\\"\",\n"
      "  \"file\": \"/etc/lanterix/office.nwd\",\n"
      "  \"since\": \"2024-05-01T11:00:00.000+02:00\",\n"
      "  \"changes\": [\n"
      "    {\"time\": \"2024-05-01T12:00:00.000+02:00\", \"name\": \"pc, \\\"office\\\"\\nnext\", "
      "\"address\": \"192.168.1.20\", \"change\": \"changed\", \"fromState\": \"alive\", "
      "\"toState\": \"dead\", \"wasPresent\": true, \"present\": true, \"lastSeen\": "
      "\"2024-05-01T11:59:00.000+02:00\", \"macAddress\": \"00:11:22:33:44:55\", \"dnsName\": "
      "\"pc.lan\"},\n"
      "    {\"time\": \"2024-05-01T12:03:00.000+02:00\", \"name\": \"pc\", \"address\": "
      "\"192.168.1.20\", \"change\": \"went\", \"fromState\": \"dead\", \"toState\": \"dead\", "
      "\"wasPresent\": true, \"present\": false, \"lastSeen\": "
      "\"2024-05-01T12:00:00.000+02:00\", \"macAddress\": null, \"dnsName\": null},\n"
      "    {\"time\": \"2024-05-01T12:09:00.000+02:00\", \"name\": \"pc\", \"address\": "
      "\"192.168.1.20\", \"change\": \"came\", \"fromState\": \"dead\", \"toState\": \"alive\", "
      "\"wasPresent\": false, \"present\": true, \"lastSeen\": "
      "\"2024-05-01T12:00:00.000+02:00\", \"macAddress\": null, \"dnsName\": null}\n"
      "  ]\n"
      "}\n");
  EXPECT_EQ(ChangeLogReport(ReportFormat::Json, NoChanges()),
            "{\n  \"title\": \"Office \\\"A\\\"\",\n  \"file\": \"/etc/lanterix/office.nwd\",\n"
            "  \"since\": null,\n  \"changes\": []\n}\n");
}

// A going is not a change from dead to dead: it says the host went from present to
// absent, and when it was last seen. The MAC address has the dashes of the check's table.
TEST_F(ChangeLogReportTest, LinesUpAnAnnouncedTableSafeForATerminal) {
  EXPECT_EQ(ChangeLogReport(ReportFormat::Table, SmallLog()),
            "Office \"A\"\n"
            "Changes of /etc/lanterix/office.nwd since 2024-05-01 11:00:00\n\n"
            "Time                 Name               Address       Change   From     To        "
            "      Last seen            MAC address        DNS name\n"
            "2024-05-01 12:00:00  pc, \"office\"\xEF\xBF\xBDnext  192.168.1.20  changed  alive    "
            "dead (present)  2024-05-01 11:59:00  00-11-22-33-44-55  pc.lan\n"
            "2024-05-01 12:03:00  pc                 192.168.1.20  went     present  absent    "
            "      2024-05-01 12:00:00  -                  -\n"
            "2024-05-01 12:09:00  pc                 192.168.1.20  came     absent   present   "
            "      2024-05-01 12:00:00  -                  -\n");
  EXPECT_EQ(ChangeLogReport(ReportFormat::Table, NoChanges()),
            "Office \"A\"\nChanges of /etc/lanterix/office.nwd\n\nNo changes recorded.\n");
}

TEST(LastSeenReport, GivesWhatTheHistoryKnowsAndNullsForHostsItDoesNot) {
  const LocalTimeZone zone("UTC0");
  HostMemory printer;
  printer.address = "10.0.0.7";
  printer.lastPresent = kNoon;
  printer.macAddress = "aa-bb-cc-dd-ee-0f";
  printer.dnsName = "printer.lan";
  printer.state = "dead";
  printer.missedChecks = 3;
  printer.lastChecked = kNoon + minutes(3);
  const LastSeenList list{"Office", "/o.nwd",
                          {{"printer", "10.0.0.7", printer}, {"new", "10.0.0.8", std::nullopt}}};
  EXPECT_EQ(LastSeenReport(ReportFormat::Csv, list),
            "name,address,last_seen,mac_address,dns_name,state,missed_checks,last_checked\r\n"
            "printer,10.0.0.7,2024-05-01T10:00:00.000+00:00,aa:bb:cc:dd:ee:0f,printer.lan,dead,"
            "3,2024-05-01T10:03:00.000+00:00\r\n"
            "new,10.0.0.8,,,,,,\r\n");
  const std::string json = LastSeenReport(ReportFormat::Json, list);
  EXPECT_NE(json.find("{\"name\": \"printer\", \"address\": \"10.0.0.7\", \"lastSeen\": "
                      "\"2024-05-01T10:00:00.000+00:00\", \"macAddress\": \"aa:bb:cc:dd:ee:0f\", "
                      "\"dnsName\": \"printer.lan\", \"state\": \"dead\", \"missedChecks\": 3, "
                      "\"lastChecked\": \"2024-05-01T10:03:00.000+00:00\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"name\": \"new\", \"address\": \"10.0.0.8\", \"lastSeen\": null, "
                      "\"macAddress\": null, \"dnsName\": null, \"state\": null, "
                      "\"missedChecks\": null, \"lastChecked\": null}"),
            std::string::npos)
      << json;
}

HostChange Announced(ChangeKind kind, std::string name, system_clock::time_point since) {
  return {"192.168.1.20", std::move(name), kind,      kNoon,
          since,          since - minutes(1), "00-11-22-33-44-55", "pc.lan"};
}

TEST(AnnouncedChangeLine, SaysWhoCameOrWentAndSinceWhen) {
  const LocalTimeZone zone("UTC0");
  EXPECT_EQ(AnnouncedChangeLine(Announced(ChangeKind::Went, "pc", kNoon - minutes(3)), false),
            "10:00:00  pc  192.168.1.20  went (missed since 09:57:00)\n");
  EXPECT_EQ(AnnouncedChangeLine(Announced(ChangeKind::Came, "pc", kNoon - days(2)), true),
            "10:00:00  pc  192.168.1.20  \x1b[32mcame\x1b[0m (missed since 2024-04-29 10:00:00)\n");
  // A name cannot move the terminal's cursor.
  EXPECT_EQ(AnnouncedChangeLine(Announced(ChangeKind::Went, "\x1b[2Jx", kNoon), false),
            "10:00:00  \xEF\xBF\xBD[2Jx  192.168.1.20  went (missed since 10:00:00)\n");
  EXPECT_EQ(AnnouncedChangeLine(Announced(ChangeKind::Unsteady, "pc", kNoon - minutes(2)), true),
            "10:00:00  pc  192.168.1.20  \x1b[33munsteady\x1b[0m (losing since 09:58:00)\n");
  EXPECT_EQ(AnnouncedChangeLine(Announced(ChangeKind::Steady, "pc", kNoon - minutes(5)), false),
            "10:00:00  pc  192.168.1.20  steady (losing since 09:55:00)\n");
}

TEST(ChangeEnvironment, HoldsTheChangeAsPlainText) {
  const LocalTimeZone zone("UTC0");
  const std::string hostile = "a'b\"c $(reboot) `id`\x0b\xE2\x80\xA8z";
  std::map<std::string, std::string> went;
  for (auto& [name, value] : ChangeEnvironment(
           Announced(ChangeKind::Went, hostile, kNoon - minutes(3)), "Office\0x"s, "/o.nwd"))
    went[name] = value;
  EXPECT_EQ(went, (std::map<std::string, std::string>{
                      {"LANTERIX_NAME", hostile},
                      {"LANTERIX_ADDRESS", "192.168.1.20"},
                      {"LANTERIX_KIND", "went"},
                      {"LANTERIX_STATE", "went"},
                      {"LANTERIX_SINCE", "2024-05-01T09:57:00.000+00:00"},
                      {"LANTERIX_ABSENT_SINCE", "2024-05-01T09:57:00.000+00:00"},
                      {"LANTERIX_LAST_SEEN", "2024-05-01T09:56:00.000+00:00"},
                      {"LANTERIX_MAC", "00:11:22:33:44:55"},
                      {"LANTERIX_DNS_NAME", "pc.lan"},
                      {"LANTERIX_NETWORK", "Office\xEF\xBF\xBDx"},  // no NUL in an environment
                      {"LANTERIX_FILE", "/o.nwd"}}));
  std::map<std::string, std::string> came;
  for (auto& [name, value] :
       ChangeEnvironment(Announced(ChangeKind::Came, "pc", kNoon - minutes(3)), "O", "/o"))
    came[name] = value;
  EXPECT_EQ(came["LANTERIX_KIND"], "came");
  EXPECT_EQ(came["LANTERIX_STATE"], "came");
  EXPECT_EQ(came["LANTERIX_SINCE"], "2024-05-01T10:00:00.000+00:00");  // back since this check
  EXPECT_EQ(came["LANTERIX_ABSENT_SINCE"], "2024-05-01T09:57:00.000+00:00");
}

TEST(PrometheusReport, GivesTheLastSeenTimeWhereTheHistoryKnowsIt) {
  CheckReport report;
  report.title = "Office";
  report.rows.resize(2);
  report.rows[0] = {1, "pc", "", "10.0.0.1", "dead", {}, {}, {}};
  report.rows[1] = {2, "nas", "", "10.0.0.2", "dead", {}, {}, {}};
  const std::string family = "lanterix_host_last_seen_timestamp_seconds";
  EXPECT_EQ(PrometheusReport(report).find(family), std::string::npos);  // no history
  report.rows[0].lastSeen = system_clock::time_point(milliseconds(1714557600250));
  const std::string text = PrometheusReport(report);
  EXPECT_NE(text.find("# TYPE " + family + " gauge\n" + family +
                      "{network=\"Office\",address=\"10.0.0.1\",name=\"pc\"} 1714557600.25\n#"),
            std::string::npos)
      << text;
}

TEST(PrometheusReport, GivesTheLastDaysUptimeWhereTheHistoryKnowsIt) {
  CheckReport report;
  report.title = "Office";
  report.rows = {{1, "pc", "", "10.0.0.1", "alive", {}, {}, {}},
                 {2, "nas", "", "10.0.0.2", "alive", {}, {}, {}}};
  const std::string family = "lanterix_host_uptime_ratio";
  EXPECT_EQ(PrometheusReport(report).find(family), std::string::npos);  // no history
  report.rows[1].dayUptime = 0.75;
  const std::string text = PrometheusReport(report);
  EXPECT_NE(text.find("# TYPE " + family + " gauge\n" + family +
                      "{network=\"Office\",address=\"10.0.0.2\",name=\"nas\",window=\"24h\"} 0.75\n#"),
            std::string::npos)
      << text;
}

class HistoryWakeMemoryTest : public WorkingFolderTest {
protected:
  void SetUp() override {
    const std::filesystem::path folder = MakeFreshFolder("history");
    history_.file = (folder / "h.sqlite").string();
    if (const char* state = std::getenv("XDG_STATE_HOME")) savedStateHome_ = state;
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
  }
  void TearDown() override {
    if (savedStateHome_) {
      ::setenv("XDG_STATE_HOME", savedStateHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    WorkingFolderTest::TearDown();
  }
  static void RecordPc(const std::string& path) {
    HistoryStore(path).Record(
        {"/o.nwd", kNoon, kNoon, {{"10.0.0.5", "pc", "alive", true, "00-11-22-33-44-55", ""}}});
  }
  HistoryChoices history_;
  std::optional<std::string> savedStateHome_;
};

TEST_F(HistoryWakeMemoryTest, KnowsTheMacAddressesOfEarlierChecks) {
  // Nothing to know while there is no file (and none is made).
  EXPECT_FALSE(HistoryWakeMemory(history_, "/o.nwd").macAddress);
  EXPECT_FALSE(HistoryWakeMemory({}, "/o.nwd").macAddress);
  EXPECT_FALSE(std::filesystem::exists(*history_.file));
  EXPECT_FALSE(std::filesystem::exists(DefaultHistoryPath()));

  RecordPc(*history_.file);
  const WakeMemory memory = HistoryWakeMemory(history_, "/o.nwd");
  ASSERT_TRUE(memory.macAddress);
  EXPECT_EQ(memory.macAddress("10.0.0.5"), "00-11-22-33-44-55");
  EXPECT_EQ(memory.macAddress("10.0.0.6"), std::nullopt);
  // Another file is another network, whose 10.0.0.5 is another card.
  EXPECT_EQ(HistoryWakeMemory(history_, "/other.nwd").macAddress("10.0.0.5"), std::nullopt);
  // A password kept for a card, in whatever form its MAC address is written, in a file
  // of its own that only its owner may read.
  ASSERT_TRUE(memory.password && memory.keepPassword);
  EXPECT_EQ(memory.password("00-11-22-33-44-55"), std::nullopt);
  memory.keepPassword("00-11-22-33-44-55", "01-02-03-04");
  EXPECT_EQ(HistoryWakeMemory(history_, "/o.nwd").password("00:11:22:33:44:55"), "01-02-03-04");
  EXPECT_EQ(memory.password("00-11-22-33-44-56"), std::nullopt);
  const std::string kept = *history_.file + ".wake-passwords";
  EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms(0600));
}

TEST_F(HistoryWakeMemoryTest, WithoutHistoryTheDefaultFileIsReadButKeepsNothing) {
  RecordPc(DefaultHistoryPath());
  const WakeMemory memory = HistoryWakeMemory({}, "/o.nwd");
  ASSERT_TRUE(memory.macAddress && memory.password);
  EXPECT_EQ(memory.macAddress("10.0.0.5"), "00-11-22-33-44-55");
  EXPECT_FALSE(memory.keepPassword);
}

TEST_F(HistoryWakeMemoryTest, AFileThatCannotBeUsedKnowsNothing) {
  std::ofstream(*history_.file) << "no history";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(HistoryWakeMemory(history_, "/o.nwd").macAddress);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("not an SQLite database; no MAC address is known from it\n"),
            std::string::npos)
      << said;
}

}  // namespace
