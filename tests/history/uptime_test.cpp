#include "history/uptime.h"
#include "history/uptimetext.h"
#include "historytest.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using State = TimelineState;

HistoryTime At(long long minute) { return HistoryTest::Minute(minute); }

/// A change of state at a minute, from one letter to another (A alive, D dead, U unknown).
struct Step {
  long long minute;
  char from;
  char to;
};

std::string StateNamed(char letter) {
  return letter == 'A' ? "alive" : letter == 'D' ? "dead" : "unknown";
}

/// A host first checked at firstSeen, in state `now` after its steps.
HostHistory Host(long long firstSeen, std::vector<Step> steps, char now = 'A',
                 std::optional<long long> listedUntil = std::nullopt) {
  HostHistory host;
  host.memory.address = "10.0.0.5";
  host.memory.firstSeen = At(firstSeen);
  host.memory.state = StateNamed(now);
  for (const Step& step : steps) {
    LoggedChange change;
    change.at = At(step.minute);
    change.address = host.memory.address;
    change.fromState = StateNamed(step.from);
    change.toState = StateNamed(step.to);
    host.changes.push_back(change);
  }
  if (listedUntil) host.listedUntil = At(*listedUntil);
  return host;
}

// The network was checked from minute 0 to 600 and from 700 to 1000; in between the
// checks stopped.
const std::vector<CheckedSpan> kSpans = {{At(0), At(600), 600}, {At(700), At(1000), 300}};

const std::vector<Step> kTwoOutageSteps = {
    {100, 'A', 'D'}, {160, 'D', 'A'}, {800, 'A', 'D'}, {850, 'D', 'A'}};
const HostHistory kTwoOutages = Host(0, kTwoOutageSteps);
const HostHistory kDownWhileUnchecked = Host(0, {{550, 'A', 'D'}, {750, 'D', 'A'}});

struct Figures {
  const char* label;
  HostHistory host;
  long long from;
  long long to;
  double percent;  ///< hand-computed, to 0.01
  long long checkedMinutes;
  int outages;
  long long longestOutageMinutes;
};

TEST(Uptime, FiguresMatchTheHandComputedOnes) {
  const Figures cases[] = {
      // 900 checked, 60 + 50 dead: 790 / 900.
      {"two outages", kTwoOutages, 0, 1000, 87.78, 900, 2, 60},
      // Dead 550 to 750, but 600 to 700 was not checked: 100 down, 800 / 900.
      {"checks stopped during an outage", kDownWhileUnchecked, 0, 1000, 88.89, 900, 1, 100},
      // Checked 500 to 600 and 700 to 1000.
      {"added halfway", Host(500, {}), 0, 1000, 100.00, 400, 0, 0},
      // From 130: 30 of the first outage, 50 of the second; 690 / 770.
      {"starts inside an outage", kTwoOutages, 130, 1000, 89.61, 770, 2, 50},
      {"wholly inside an outage", kTwoOutages, 120, 155, 0.00, 35, 1, 35},
      // Listed until 300, dead from 200: 200 / 300.
      {"no longer listed", Host(0, {{200, 'A', 'D'}}, 'D', 300), 0, 1000, 66.67, 300, 1, 100},
      // Dead 10 minutes, unknown 20: one outage of 30; 570 / 600.
      {"dead then unknown", Host(0, {{100, 'A', 'D'}, {110, 'D', 'U'}, {130, 'U', 'A'}}), 0, 600,
       95.00, 600, 1, 30},
      // Down before the stretch began and still down after it: 20 / 60 checked.
      {"state before the first change", Host(0, {{520, 'D', 'A'}, {540, 'A', 'D'}}, 'D'), 500,
       560, 33.33, 60, 2, 20},
      // 7 to 600 and 700 to 1000: 893 checked, 783 alive.
      {"first check at an odd minute", Host(7, kTwoOutageSteps), 0, 1000, 87.68, 893, 2, 60},
  };
  for (const Figures& c : cases) {
    const HostUptime uptime = UptimeOver(c.host, kSpans, At(c.from), At(c.to));
    ASSERT_TRUE(uptime.Ratio().has_value()) << c.label;
    EXPECT_NEAR(*uptime.Ratio() * 100, c.percent, 0.005) << c.label;
    EXPECT_EQ(uptime.checked, minutes{c.checkedMinutes}) << c.label;
    EXPECT_EQ(uptime.outages, c.outages) << c.label;
    EXPECT_EQ(uptime.longestOutage, minutes{c.longestOutageMinutes}) << c.label;
  }
}

TEST(Uptime, AHostNeverCheckedInTheStretchHasNoRatio) {
  for (const auto& [firstSeen, from, to] : {std::tuple{0, 600, 700}, std::tuple{1000, 0, 1000},
                                            std::tuple{0, 1000, 2000}}) {
    const HostUptime uptime = UptimeOver(Host(firstSeen, {}), kSpans, At(from), At(to));
    EXPECT_FALSE(uptime.Ratio().has_value()) << from << " to " << to;
    EXPECT_EQ(uptime.intervals, (std::vector<StateInterval>{{At(from), At(to), State::NotChecked}}));
  }
}

TEST(Uptime, IntervalsCoverTheStretchWithGapsAsNoCheck) {
  EXPECT_EQ(UptimeOver(kDownWhileUnchecked, kSpans, At(0), At(1000)).intervals,
            (std::vector<StateInterval>{{At(0), At(550), State::Alive},
                                        {At(550), At(600), State::Dead},
                                        {At(600), At(700), State::NotChecked},
                                        {At(700), At(750), State::Dead},
                                        {At(750), At(1000), State::Alive}}));
  EXPECT_EQ(UptimeOver(Host(200, {{300, 'A', 'U'}}, 'U', 400), kSpans, At(100), At(1100)).intervals,
            (std::vector<StateInterval>{{At(100), At(200), State::NotChecked},
                                        {At(200), At(300), State::Alive},
                                        {At(300), At(400), State::Unknown},
                                        {At(400), At(1100), State::NotChecked}}));
}

TEST(Uptime, OverlappingSpansCountOnce) {
  const std::vector<CheckedSpan> overlapping = {{At(0), At(400), 1}, {At(300), At(600), 1},
                                                {At(350), At(500), 1}};
  const HostUptime uptime = UptimeOver(kTwoOutages, overlapping, At(0), At(1000));
  EXPECT_EQ(uptime.checked, minutes{600});
  EXPECT_EQ(uptime.up, minutes{540});
}

TEST(Uptime, StateWords) {
  EXPECT_EQ(TimelineStateOf("alive", true), State::Alive);
  EXPECT_EQ(TimelineStateOf("dead", false), State::Dead);
  EXPECT_EQ(TimelineStateOf("dead", true), State::Present);
  EXPECT_EQ(TimelineStateOf("unknown", true), State::Present);
  EXPECT_EQ(TimelineStateOf("unknown", false), State::Unknown);
  EXPECT_STREQ(TimelineStateWord(State::NotChecked), "no check");
  EXPECT_STREQ(TimelineStateWord(State::Dead), "dead");
  EXPECT_STREQ(TimelineStateWord(State::Present), "present (no ping)");
}

TEST(UptimeText, PercentRoundedDownAndDurationsInTwoUnits) {
  EXPECT_EQ(UptimePercentText(1.0), "100.00 %");
  EXPECT_EQ(UptimePercentText(0.99999), "99.99 %");  // down for a moment: never 100.00
  EXPECT_EQ(UptimePercentText(0.9), "90.00 %");
  EXPECT_EQ(UptimePercentText(0.0), "0.00 %");
  EXPECT_EQ(DurationText(seconds{40}), "40 s");
  EXPECT_EQ(DurationText(minutes{45} + seconds{59}), "45 min");
  EXPECT_EQ(DurationText(minutes{185}), "3 h 5 min");
  EXPECT_EQ(DurationText(std::chrono::hours{52}), "2 d 4 h");
}

// Checks a minute apart, ten seconds each, from minute 0 to 59 and 90 to 119 (the half
// hour between is longer than the longest gap a span bridges). 10.0.0.1 is dead from 20 to
// 29, 10.0.0.2 joins the file at 40, 10.0.0.3 leaves it after the check at 100.
TEST_F(HistoryTest, UptimeOfHostsReadFromTheStore) {
  HistoryStore store(HistoryFile());
  for (long long minute = 0; minute < 120; ++minute) {
    if (minute >= 60 && minute < 90) continue;
    std::vector<HostObservation> hosts = {Seen("10.0.0.1", minute >= 20 && minute < 30 ? 'D' : 'A')};
    if (minute >= 40) hosts.push_back(Seen("10.0.0.2", 'A'));
    if (minute <= 100) hosts.push_back(Seen("10.0.0.3", 'A'));
    store.Record(Check(Minute(minute), hosts));
  }
  const NetworkHistory history = ReadNetworkHistory(store, kNetwork, Minute(0), Minute(120));
  const std::vector<HostHistory>& hosts = history.hosts;
  const std::vector<CheckedSpan>& spans = history.spans;
  ASSERT_EQ(hosts.size(), 3u);
  ASSERT_EQ(spans.size(), 2u);
  // In the order first seen: .1 and .3 at minute 0, .2 at 40.
  const auto uptimeOf = [&](std::size_t n) {
    return UptimeOver(hosts[n], spans, Minute(0), Minute(120));
  };
  const HostUptime first = uptimeOf(0);
  // 59:10 and 29:10 checked, ten minutes of them dead.
  EXPECT_EQ(first.checked, minutes{88} + seconds{20});
  EXPECT_NEAR(*first.Ratio() * 100, 88.68, 0.005);
  EXPECT_EQ(first.outages, 1);
  EXPECT_EQ(first.longestOutage, minutes{10});
  EXPECT_EQ(hosts[1].listedUntil, Minute(100));
  EXPECT_EQ(uptimeOf(1).checked, minutes{69} + seconds{10});
  EXPECT_EQ(history.Find("10.0.0.2"), &hosts[2]);
  EXPECT_EQ(uptimeOf(2).checked, minutes{48} + seconds{20});
  EXPECT_FALSE(hosts[0].listedUntil.has_value());
}

// A host's checks minute by minute, each check of its network ten seconds long, and what
// its uptime over a stretch comes to.
struct CheckedCase {
  const char* label;
  /// Runs of checks: from the minute, one a minute up to and with the last one, each with
  /// the host as the letter says (HistoryTest::Seen), or '-' for a check whose file does
  /// not list it. In the order recorded, which a clock set back makes another.
  std::vector<std::tuple<long long, long long, char>> runs;
  long long from;
  long long to;
  seconds checked;
  seconds up;
  int outages;
};

TEST_F(HistoryTest, UptimeCountsPresenceAndOnlyTheTimeTheHostWasChecked) {
  const CheckedCase cases[] = {
      // Drops ping, answers on the link at every check: present, not down.
      {"present without ping", {{0, 9, 'P'}}, 0, 10, minutes{9} + seconds{10},
       minutes{9} + seconds{10}, 0},
      {"present, then not", {{0, 4, 'P'}, {5, 9, 'D'}}, 0, 10, minutes{9} + seconds{10},
       minutes{5}, 1},
      // The clock set back an hour: the later checks are one span, from the host's first
      // check on.
      {"clock set back", {{100, 105, 'A'}, {40, 50, 'A'}}, 40, 51, minutes{10} + seconds{10},
       minutes{10} + seconds{10}, 0},
      // A check between two spans joins them both, though it came last.
      {"spans joined whatever their order", {{0, 5, 'A'}, {20, 25, 'A'}, {12, 12, 'A'}}, 0, 26,
       minutes{25} + seconds{10}, minutes{25} + seconds{10}, 0},
      // Out of the file from 21 to 40: no check of it, in no state.
      {"taken out of the file and put back", {{0, 20, 'D'}, {21, 40, '-'}, {41, 60, 'D'}}, 0, 61,
       minutes{39} + seconds{10}, seconds{0}, 1},
  };
  for (const CheckedCase& c : cases) {
    HistoryStore store(HistoryFile());
    const std::string network = std::string("/") + c.label + ".nwd";
    for (const auto& [first, last, letter] : c.runs) {
      for (long long minute = first; minute <= last; ++minute) {
        std::vector<HostObservation> hosts = {Seen("10.0.0.9", 'A')};
        if (letter != '-') hosts.push_back(Seen("10.0.0.1", letter));
        store.Record(Check(Minute(minute), hosts, network));
      }
    }
    const NetworkHistory history =
        ReadNetworkHistory(store, network, Minute(c.from), Minute(c.to));
    const HostHistory* host = history.Find("10.0.0.1");
    ASSERT_NE(host, nullptr) << c.label;
    const HostUptime uptime = UptimeOver(*host, history.spans, Minute(c.from), Minute(c.to));
    EXPECT_EQ(uptime.checked, c.checked) << c.label;
    EXPECT_EQ(uptime.up, c.up) << c.label;
    EXPECT_EQ(uptime.outages, c.outages) << c.label;
  }
}

TEST_F(HistoryTest, ATimelineShowsPresenceAndNoCheckWhileNotListed) {
  HistoryStore store(HistoryFile());
  for (long long minute = 0; minute < 30; ++minute) {
    std::vector<HostObservation> hosts = {Seen("10.0.0.9", 'A')};
    if (minute < 10 || minute >= 20) hosts.push_back(Seen("10.0.0.1", minute < 5 ? 'A' : 'P'));
    store.Record(Check(Minute(minute), hosts));
  }
  const NetworkHistory history = ReadNetworkHistory(store, kNetwork, Minute(0), Minute(30));
  EXPECT_EQ(UptimeOver(*history.Find("10.0.0.1"), history.spans, Minute(0), Minute(30)).intervals,
            (std::vector<StateInterval>{{Minute(0), Minute(5), State::Alive},
                                        {Minute(5), Minute(9), State::Present},
                                        {Minute(9), Minute(20), State::NotChecked},
                                        {Minute(20), Minute(29) + seconds{10}, State::Present},
                                        {Minute(29) + seconds{10}, Minute(30), State::NotChecked}}));
}

}  // namespace
