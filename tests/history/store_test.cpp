#include "history/historypath.h"
#include "history/hosthistory.h"
#include "history/observations.h"
#include "historytest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

using Kind = ChangeKind;

/// One host through a row of checks a minute apart, and what each check announced.
struct Sequence {
  const char* label;
  const char* checks;  ///< one letter per check, as HistoryTest::Seen reads them
  int missesBeforeGone;
  const char* announced;  ///< per check: . nothing, C came, W went
};

const Sequence kSequences[] = {
    {"back before the third miss", "ADDA", 3, "...."},
    {"gone after three misses", "ADDDDA", 3, "...W.C"},
    {"never present", "DDDUUDDD", 3, "........"},
    {"present at last", "DDDA", 3, "...C"},
    {"dead and unknown alike", "ADUDUDU", 3, "...W..."},
    {"presence, not state", "APDDDP", 3, "....WC"},
    {"one miss is enough", "ADADA", 1, ".WCWC"},
    {"nine misses of ten", "ADDDDDDDDDA", 10, "..........."},
    {"ten misses of ten", "ADDDDDDDDDDA", 10, "..........WC"},
};

char Letter(const std::vector<HostChange>& changes) {
  if (changes.empty()) return '.';
  if (changes.size() > 1) return '?';
  return changes[0].kind == Kind::Came ? 'C' : 'W';
}

/// Runs every sequence through a history in file (kept open, or reopened before each
/// check), each a network of its own with the same address, the host of each check as
/// seenAt makes it from its letter, and expects what each check announced as letterOf
/// writes it.
template <std::size_t N, typename SeenAt, typename LetterOf>
void ExpectAnnounced(const std::string& file, bool reopen, const Sequence (&sequences)[N],
                     SeenAt seenAt, LetterOf letterOf) {
  auto store = std::make_unique<HistoryStore>(file);
  for (const Sequence& sequence : sequences) {
    std::string announced;
    for (int n = 0; sequence.checks[n] != '\0'; ++n) {
      if (reopen) {
        store.reset();
        store = std::make_unique<HistoryStore>(file);
      }
      announced += letterOf(store->Record(
          HistoryTest::Check(HistoryTest::Minute(n), {seenAt(sequence.checks[n])}, sequence.label),
          sequence.missesBeforeGone));
    }
    EXPECT_EQ(announced, sequence.announced)
        << sequence.label << (reopen ? ", reopened before each check" : "");
  }
}

TEST_F(HistoryTest, AnnouncesOnlyComingsAndGoingsItCanTrust) {
  for (const bool reopen : {false, true}) {
    ExpectAnnounced(FileNamed(reopen ? "reopened.sqlite" : "kept-open.sqlite"), reopen,
                    kSequences, [](char letter) { return Seen("10.0.0.5", letter); }, Letter);
  }
}

/// One host through a row of checks, each given by how many of four requests it answered
/// (0 to 4), and what each check announced of its steadiness: . nothing, U unsteady,
/// S steady.
const Sequence kSteadiness[] = {
    {"lossy three times", "111", 3, "..U"},
    {"steady at the first good check", "1114", 3, "..US"},
    {"half lost is at the threshold", "222", 3, "..U"},
    {"a good check breaks the row", "11311", 3, "....."},
    {"no reply leaves the row as it is", "1101", 3, "...U"},
    {"never answers, never unsteady", "00000", 3, "....."},
    {"announced once while lossy", "111111", 3, "..U..."},
    {"no reply does not make it steady", "11100004", 3, "..U....S"},
    {"one lossy check is enough", "1414", 1, "USUS"},
};

TEST_F(HistoryTest, AnnouncesUnsteadyAfterLossyChecksInARowAndSteadyAtTheFirstGoodOne) {
  const auto steadiness = [](const std::vector<HostChange>& changes) {
    char letter = '.';
    for (const HostChange& change : changes) {
      if (change.kind == Kind::Unsteady) letter = 'U';
      if (change.kind == Kind::Steady) letter = 'S';
    }
    return letter;
  };
  for (const bool reopen : {false, true}) {
    ExpectAnnounced(FileNamed(reopen ? "steady-reopened.sqlite" : "steady-kept-open.sqlite"),
                    reopen, kSteadiness,
                    [](char replies) { return Answering("10.0.0.5", replies - '0'); },
                    steadiness);
  }
}

// A host back after it went may be unsteady in the same check: both are announced, and
// each change says since when.
TEST_F(HistoryTest, ComingAndUnsteadyInOneCheckAreBothAnnounced) {
  HistoryOptions options;
  options.unsteadyLoss = 0.7;
  HistoryStore store(HistoryFile(), options);
  store.Record(Check(Minute(0), {Answering("10.0.0.5", 4)}), 1);
  store.Record(Check(Minute(1), {Answering("10.0.0.5", 0)}), 1);
  // 2 of 4 lost is under 70 %: came alone.
  auto changes = store.Record(Check(Minute(2), {Answering("10.0.0.5", 2)}), 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, Kind::Came);
  store.Record(Check(Minute(3), {Answering("10.0.0.5", 0)}), 1);
  changes = store.Record(Check(Minute(4), {Answering("10.0.0.5", 1)}), 1);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, Kind::Came);
  EXPECT_EQ(changes[0].since, Minute(3));
  EXPECT_EQ(changes[1].kind, Kind::Unsteady);
  EXPECT_EQ(changes[1].since, Minute(4));
  changes = store.Record(Check(Minute(5), {Answering("10.0.0.5", 4)}), 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, Kind::Steady);
  EXPECT_EQ(changes[0].since, Minute(4));
  const auto log = store.Changes(kNetwork, Minute(0), ChangeSelection::Announced);
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[4].kind, Kind::Unsteady);
}

// Every check's replies for two days, then the hour's figures: the median of the checks'
// medians, the fastest and slowest time, and every request counted for the loss.
TEST_F(HistoryTest, KeepsEveryChecksRepliesForTwoDaysThenEachHours) {
  HistoryStore store(HistoryFile());
  const auto seen = [](int minute) {
    HostObservation host = Seen("10.0.0.5", 'A');
    // Hour 0: 10, 20, ... 60 ms; later hours 5 ms; every third check loses one of four.
    const std::int32_t time = minute < 60 ? (minute / 10 + 1) * 10000 : 5000;
    host.replies = PingReplies{4, std::vector<std::int32_t>(minute % 30 == 0 ? 3 : 4, time)};
    return host;
  };
  HostObservation silent = Seen("10.0.0.6", 'D');
  silent.replies = PingReplies{4, {}};
  for (int minute = 0; minute <= 50 * 60; minute += 10)
    store.Record(Check(Minute(minute), {seen(minute), silent}));

  const auto kept = store.Replies(kNetwork, "10.0.0.5", Minute(0), Minute(50 * 60));
  ASSERT_FALSE(kept.empty());
  // Folded once an hour, to the hour, two days before the check: hours 0 and 1 are folded.
  EXPECT_EQ(kept[0], (KeptReplies{Minute(0), Minute(60), 6, 24, 22, 30000, 10000, 60000}));
  EXPECT_EQ(kept[1].begin, Minute(60));
  EXPECT_EQ(kept[1].checks, 6);
  EXPECT_EQ(kept[1].medianUs, 5000);
  const auto single = std::find_if(kept.begin(), kept.end(),
                                   [](const KeptReplies& k) { return k.checks == 1 && k.begin == k.end; });
  ASSERT_NE(single, kept.end());
  EXPECT_GE(single->begin, Minute(2 * 60));
  EXPECT_EQ(kept.back(), (KeptReplies{Minute(3000), Minute(3000), 1, 4, 3, 5000, 5000, 5000}));
  for (std::size_t n = 1; n < kept.size(); ++n) EXPECT_LT(kept[n - 1].begin, kept[n].begin);
  // Each check was kept once: singly or in its hour.
  int checks = 0;
  for (const KeptReplies& k : kept) checks += k.checks;
  EXPECT_EQ(checks, 50 * 6 + 1);

  const auto none = store.Replies(kNetwork, "10.0.0.6", Minute(0), Minute(50 * 60));
  ASSERT_FALSE(none.empty());
  EXPECT_EQ(none[0].medianUs, std::nullopt);
  EXPECT_DOUBLE_EQ(none[0].LossRatio(), 1.0);
  EXPECT_TRUE(store.Replies(kNetwork, "10.0.0.7", Minute(0), Minute(50 * 60)).empty());
}

// A network's replies read at once are each host's as read alone: times from under a
// millisecond to the longest a check holds, a host that never answers, a check recorded
// twice at one time (each record's hosts kept), and another network's hosts of the same
// addresses apart.
TEST_F(HistoryTest, RepliesReadPerHostOrPerNetworkAreTheSame) {
  HistoryStore store(HistoryFile());
  const auto answering = [](const std::string& address, std::vector<std::int32_t> times) {
    HostObservation seen = Seen(address, times.empty() ? 'D' : 'A');
    seen.replies = PingReplies{static_cast<int>(times.size()) + 1, std::move(times)};
    return seen;
  };
  constexpr std::int32_t kLongest = 2'000'000'000;
  for (int minute = 0; minute < 5; ++minute) {
    store.Record(Check(Minute(minute), {answering("10.0.0.5", {kUnderOneMsUs, 7000, kLongest}),
                                        answering("10.0.0.6", {})}));
    store.Record(Check(Minute(minute), {answering("10.0.0.5", {3000})}, "/etc/lanterix/lab.nwd"));
  }
  store.Record(Check(Minute(5), {answering("10.0.0.7", {1000, 2000})}));
  store.Record(Check(Minute(5), {answering("10.0.0.8", {4000})}));

  const auto network = store.NetworkReplies(kNetwork, Minute(0), Minute(10));
  ASSERT_EQ(network.size(), 4u);
  for (const auto& [address, replies] : network)
    EXPECT_EQ(replies, store.Replies(kNetwork, address, Minute(0), Minute(10))) << address;
  ASSERT_EQ(network.at("10.0.0.5").size(), 5u);
  EXPECT_EQ(network.at("10.0.0.5")[4],
            (KeptReplies{Minute(4), Minute(4), 1, 4, 3, 7000, kUnderOneMsUs, kLongest}));
  EXPECT_EQ(network.at("10.0.0.6")[0],
            (KeptReplies{Minute(0), Minute(0), 1, 1, 0, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(network.at("10.0.0.7"),
            (std::vector{KeptReplies{Minute(5), Minute(5), 1, 3, 2, 1000, 1000, 2000}}));
  EXPECT_EQ(network.at("10.0.0.8").size(), 1u);
  const auto lab = store.Replies("/etc/lanterix/lab.nwd", "10.0.0.5", Minute(0), Minute(10));
  ASSERT_EQ(lab.size(), 5u);
  EXPECT_EQ(lab[0].medianUs, 3000);
  EXPECT_TRUE(store.NetworkReplies("/etc/lanterix/none.nwd", Minute(0), Minute(10)).empty());
}

// Pruning by the retention removes the hours before its cutoff, also within a day: the
// hours kept begin at the cutoff's hour and run on without a gap into the single checks.
TEST_F(HistoryTest, PruningKeepsTheHoursFromTheCutoffOn) {
  HistoryOptions options;
  options.retention = std::chrono::days{3};
  HistoryStore store(HistoryFile(), options);
  // Checks from 13:00 on, every 10 minutes: pruned at 13:10 of each day, so each cutoff
  // falls within a day, at its 13th hour.
  for (int minute = 13 * 60; minute <= 8100; minute += 10)
    store.Record(Check(Minute(minute), {Answering("10.0.0.5", 4)}));

  const auto kept = store.Replies(kNetwork, "10.0.0.5", Minute(0), Minute(8100));
  ASSERT_FALSE(kept.empty());
  // The last pruning ran at minute 7990 (13:10 of day 5), with a cutoff of 3 days before.
  EXPECT_EQ(kept.front().begin, Minute(7990 - 3 * 1440 - 10));
  for (std::size_t n = 1; n < kept.size(); ++n) {
    if (kept[n].checks > 1) {
      EXPECT_EQ(kept[n].begin, kept[n - 1].end) << n;
    } else {
      EXPECT_GE(kept[n].begin, kept[n - 1].end) << n;
    }
  }
  EXPECT_EQ(kept.back().begin, Minute(8100));
}

TEST_F(HistoryTest, TwoProgramsTakingTurnsSeeEachOthersChecks) {
  HistoryStore first(HistoryFile());
  HistoryStore second(HistoryFile());
  const std::string checks = "ADDDAD";
  std::string announced;
  for (int n = 0; n < static_cast<int>(checks.size()); ++n) {
    HistoryStore& store = n % 2 == 0 ? first : second;
    announced += Letter(store.Record(Check(Minute(n), {Seen("10.0.0.5", checks[n])})));
  }
  EXPECT_EQ(announced, "...WC.");
  EXPECT_EQ(first.LastSeen(kNetwork).at(0).missedChecks, 1);
}

TEST_F(HistoryTest, RefusesAMissCountOutsideOneToTen) {
  HistoryStore store(HistoryFile());
  for (const int misses : {0, 11, -3}) {
    EXPECT_THROW(store.Record(Check(Minute(0), {Seen("10.0.0.5", 'A')}), misses),
                 std::invalid_argument);
  }
  EXPECT_TRUE(store.LastSeen(kNetwork).empty());
}

TEST_F(HistoryTest, ComingAndGoingCarryTheirTimesAndWhatIsKnownOfTheHost) {
  HistoryStore store(HistoryFile());
  store.Record(Check(Minute(0), {Seen("10.0.0.5", 'A', "02-00-00-00-00-05", "pc5.lan")}));
  for (int minute = 1; minute < 3; ++minute) {
    EXPECT_TRUE(store.Record(Check(Minute(minute), {Seen("10.0.0.5", 'D')})).empty());
  }
  const std::vector<HostChange> went = store.Record(Check(Minute(3), {Seen("10.0.0.5", 'U')}));
  ASSERT_EQ(went.size(), 1u);
  EXPECT_EQ(went[0].kind, Kind::Went);
  EXPECT_EQ(went[0].address, "10.0.0.5");
  EXPECT_EQ(went[0].name, "pc-10.0.0.5");
  EXPECT_EQ(went[0].at, Minute(3));
  EXPECT_EQ(went[0].since, Minute(1));
  EXPECT_EQ(went[0].lastSeen, Minute(0));
  EXPECT_EQ(went[0].macAddress, "02-00-00-00-00-05");  // from the check that read them
  EXPECT_EQ(went[0].dnsName, "pc5.lan");

  const std::vector<HostChange> came =
      store.Record(Check(Minute(7), {Seen("10.0.0.5", 'A', "02-00-00-00-00-55")}));
  ASSERT_EQ(came.size(), 1u);
  EXPECT_EQ(came[0].kind, Kind::Came);
  EXPECT_EQ(came[0].at, Minute(7));
  EXPECT_EQ(came[0].since, Minute(1));
  EXPECT_EQ(came[0].lastSeen, Minute(0));
  EXPECT_EQ(came[0].macAddress, "02-00-00-00-00-55");
  EXPECT_EQ(came[0].dnsName, "pc5.lan");
}

TEST_F(HistoryTest, RemembersTheLastSeenRecordOfEachHost) {
  HistoryStore store(HistoryFile());
  store.Record(Check(Minute(0), {Seen("10.0.0.1", 'A', "02-00-00-00-00-01", "router.lan"),
                                 Seen("10.0.0.2", 'D')}));
  store.Record(Check(Minute(1), {Seen("10.0.0.1", 'A'), Seen("10.0.0.2", 'U')}));
  HostObservation renamed = Seen("10.0.0.1", 'D');
  renamed.name = "gateway";
  store.Record(Check(Minute(2), {renamed, Seen("10.0.0.2", 'U')}));

  const std::vector<HostMemory> hosts = store.LastSeen(kNetwork);
  ASSERT_EQ(hosts.size(), 2u);
  const HostMemory& router = hosts[0];
  EXPECT_EQ(router.address, "10.0.0.1");
  EXPECT_EQ(router.name, "gateway");
  EXPECT_EQ(router.firstSeen, Minute(0));
  EXPECT_EQ(router.lastChecked, Minute(2));
  EXPECT_EQ(router.lastPresent, Minute(1));
  EXPECT_EQ(router.macAddress, "02-00-00-00-00-01");  // checks that read none keep it
  EXPECT_EQ(router.macSeen, Minute(0));
  EXPECT_EQ(router.dnsName, "router.lan");
  EXPECT_EQ(router.state, "dead");
  EXPECT_EQ(router.stateSince, Minute(2));
  EXPECT_TRUE(router.present);  // one miss does not make it gone
  EXPECT_EQ(router.missedChecks, 1);
  EXPECT_EQ(router.absentSince, Minute(2));

  const HostMemory& silent = hosts[1];
  EXPECT_EQ(silent.lastPresent, std::nullopt);
  EXPECT_EQ(silent.macAddress, "");
  EXPECT_EQ(silent.macSeen, std::nullopt);
  EXPECT_EQ(silent.state, "unknown");
  EXPECT_EQ(silent.stateSince, Minute(1));
  EXPECT_FALSE(silent.present);
  EXPECT_EQ(silent.missedChecks, 3);
  EXPECT_EQ(silent.absentSince, Minute(0));

  EXPECT_TRUE(store.LastSeen("/etc/lanterix/other.nwd").empty());
}

TEST_F(HistoryTest, AHostListedTwiceIsOneHost) {
  HistoryStore store(HistoryFile());
  HostObservation secondRow = Seen("10.0.0.5", 'A', "02-00-00-00-00-05");
  secondRow.name = "second-row";
  store.Record(Check(Minute(0), {Seen("10.0.0.5", 'D'), secondRow, Seen("10.0.0.6", 'D')}));
  const std::vector<HostMemory> hosts = store.LastSeen(kNetwork);
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0].name, "pc-10.0.0.5");  // the first row's name
  EXPECT_EQ(hosts[0].state, "alive");       // present in one row: present
  EXPECT_TRUE(hosts[0].present);
  EXPECT_EQ(hosts[0].macAddress, "02-00-00-00-00-05");
  const std::vector<RecordedCheck> checks = store.Checks(kNetwork, Minute(0), Minute(1));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].alive, 1);
  EXPECT_EQ(checks[0].dead, 1);

  store.Record(Check(Minute(1), {Seen("10.0.0.5", 'D'), Seen("10.0.0.5", 'D')}));
  EXPECT_EQ(store.Changes(kNetwork, Minute(0)).size(), 1u);
}

TEST_F(HistoryTest, LogsEveryChangeAndMarksThoseAnnounced) {
  HistoryStore store(HistoryFile());
  const std::string checks = "ADUDDUA";
  for (int n = 0; n < static_cast<int>(checks.size()); ++n) {
    const std::string mac = n < 4 ? "02-00-00-00-00-05" : n == 6 ? "02-00-00-00-00-55" : "";
    store.Record(Check(Minute(n), {Seen("10.0.0.5", checks[n], mac, "pc5.lan")}));
  }
  struct Entry {
    int minute;
    const char* from;
    const char* to;
    Kind kind;
    const char* mac;
  };
  const std::vector<Entry> all = {
      {1, "alive", "dead", Kind::Changed, "02-00-00-00-00-05"},
      {2, "dead", "unknown", Kind::Changed, "02-00-00-00-00-05"},
      {3, "unknown", "dead", Kind::Went, "02-00-00-00-00-05"},
      {5, "dead", "unknown", Kind::Changed, "02-00-00-00-00-05"},
      {6, "unknown", "alive", Kind::Came, "02-00-00-00-00-55"},
  };
  auto expectLog = [&](const std::vector<LoggedChange>& log, const std::vector<Entry>& entries,
                       const char* label) {
    ASSERT_EQ(log.size(), entries.size()) << label;
    for (std::size_t k = 0; k < log.size(); ++k) {
      EXPECT_EQ(log[k].at, Minute(entries[k].minute)) << label << " " << k;
      EXPECT_EQ(log[k].address, "10.0.0.5");
      EXPECT_EQ(log[k].name, "pc-10.0.0.5");
      EXPECT_EQ(log[k].fromState, entries[k].from) << label << " " << k;
      EXPECT_EQ(log[k].toState, entries[k].to) << label << " " << k;
      EXPECT_EQ(log[k].wasPresent, log[k].fromState == "alive") << label << " " << k;
      EXPECT_EQ(log[k].isPresent, log[k].toState == "alive") << label << " " << k;
      EXPECT_EQ(log[k].kind, entries[k].kind) << label << " " << k;
      // Present only at the first check.
      EXPECT_EQ(log[k].lastSeen, Minute(0)) << label << " " << k;
      EXPECT_EQ(log[k].macAddress, entries[k].mac) << label << " " << k;
      EXPECT_EQ(log[k].dnsName, "pc5.lan");
    }
  };
  expectLog(store.Changes(kNetwork, Minute(0)), all, "both");
  expectLog(store.Changes(kNetwork, Minute(0), ChangeSelection::StateOrPresence), all, "raw");
  expectLog(store.Changes(kNetwork, Minute(0), ChangeSelection::Announced), {all[2], all[4]},
            "announced");
  expectLog(store.Changes(kNetwork, Minute(4)), {all[3], all[4]}, "since minute 4");

  // A went with no change of state is announced, not raw.
  store.Record(Check(Minute(10), {Seen("10.0.0.6", 'A')}));
  for (int minute = 11; minute < 14; ++minute) {
    store.Record(Check(Minute(minute), {Seen("10.0.0.6", 'D')}));
  }
  const std::vector<LoggedChange> sixth = store.Changes(kNetwork, Minute(12));
  ASSERT_EQ(sixth.size(), 1u);
  EXPECT_EQ(sixth[0].fromState, "dead");
  EXPECT_EQ(sixth[0].toState, "dead");
  EXPECT_EQ(sixth[0].kind, Kind::Went);
  EXPECT_EQ(sixth[0].lastSeen, Minute(10));
  EXPECT_TRUE(store.Changes(kNetwork, Minute(12), ChangeSelection::StateOrPresence).empty());
}

TEST_F(HistoryTest, KeepsWhenChecksRan) {
  HistoryOptions options;
  options.checksKept = std::chrono::days{1};
  HistoryStore store(HistoryFile(), options);
  const std::vector<HostObservation> hosts = {Seen("10.0.0.1", 'A'), Seen("10.0.0.2", 'D'),
                                              Seen("10.0.0.3", 'U')};
  // A minute apart, then a gap of 9 minutes 50 seconds (still checked), then one of an hour.
  for (const int minute : {0, 1, 2, 12, 72, 73}) store.Record(Check(Minute(minute), hosts));
  const std::vector<CheckedSpan> spans = store.CheckedSpans(kNetwork, Minute(0), Minute(100));
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].started, Minute(0));
  EXPECT_EQ(spans[0].ended, Minute(12) + std::chrono::seconds{10});
  EXPECT_EQ(spans[0].checks, 4);
  EXPECT_EQ(spans[1].started, Minute(72));
  EXPECT_EQ(spans[1].checks, 2);
  EXPECT_EQ(store.CheckedSpans(kNetwork, Minute(30), Minute(72)).size(), 1u);
  EXPECT_TRUE(store.CheckedSpans("/etc/lanterix/other.nwd", Minute(0), Minute(100)).empty());

  const std::vector<RecordedCheck> checks = store.Checks(kNetwork, Minute(1), Minute(12));
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_EQ(checks[0].started, Minute(1));
  EXPECT_EQ(checks[0].ended, Minute(1) + std::chrono::seconds{10});
  EXPECT_EQ(checks[0].alive, 1);
  EXPECT_EQ(checks[0].dead, 1);
  EXPECT_EQ(checks[0].unknown, 1);

  // Two days on, single checks older than a day live on in their spans only.
  store.Record(Check(Day(2), hosts));
  EXPECT_EQ(store.Checks(kNetwork, Minute(0), Day(3)).size(), 1u);
  EXPECT_EQ(store.CheckedSpans(kNetwork, Minute(0), Day(3)).size(), 3u);
}

TEST_F(HistoryTest, RemovesRowsOlderThanTheRetentionPeriod) {
  HistoryStore store(HistoryFile());
  store.Record(
      Check(Day(0), {Seen("10.0.0.1", 'A', "02-00-00-00-00-01"), Seen("10.0.0.2", 'A')}));
  store.Record(Check(Minute(1), {Seen("10.0.0.1", 'D'), Seen("10.0.0.2", 'D')}));
  // 10.0.0.1 left the file; 10.0.0.2 is still checked.
  store.Record(Check(Day(399), {Seen("10.0.0.2", 'A')}));
  store.Record(Check(Day(400), {Seen("10.0.0.2", 'A')}));
  EXPECT_EQ(store.LastSeen(kNetwork).size(), 2u);
  EXPECT_EQ(store.Changes(kNetwork, Day(0)).size(), 3u);

  store.Record(Check(Day(401), {Seen("10.0.0.2", 'D')}));
  const std::vector<HostMemory> hosts = store.LastSeen(kNetwork);
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0].address, "10.0.0.2");
  EXPECT_EQ(hosts[0].firstSeen, Day(0));
  const std::vector<LoggedChange> log = store.Changes(kNetwork, Day(0));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].at, Day(399));
  EXPECT_EQ(store.LastMacAddress(kNetwork, "10.0.0.1"), std::nullopt);
  const std::vector<CheckedSpan> spans = store.CheckedSpans(kNetwork, Day(0), Day(402));
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].started, Day(399));
}

// A check with a retention of its own prunes its own network, never another one.
TEST_F(HistoryTest, EachNetworkIsPrunedByItsOwnRetention) {
  const std::string office = "/etc/lanterix/office.nwd";
  const std::string lab = "/etc/lanterix/lab.nwd";
  HistoryOptions oneDay;
  oneDay.retention = std::chrono::days{1};
  HistoryStore kept(HistoryFile());
  HistoryStore brief(HistoryFile(), oneDay);
  for (int day = 0; day < 5; ++day) {
    const char letter = day % 2 == 0 ? 'A' : 'D';
    kept.Record(Check(Day(day), {Seen("10.0.0.1", letter, "02-00-00-00-00-01")}, office), 1);
    brief.Record(Check(Day(day) + std::chrono::hours{1}, {Seen("10.0.0.1", letter)}, lab), 1);
  }
  EXPECT_EQ(kept.Changes(office, Day(0)).size(), 4u);  // 400 days
  EXPECT_EQ(kept.Changes(lab, Day(0)).size(), 2u);     // the last day
  EXPECT_EQ(kept.CheckedSpans(office, Day(0), Day(5)).size(), 5u);
  EXPECT_EQ(kept.CheckedSpans(lab, Day(0), Day(5)).size(), 2u);
  EXPECT_EQ(kept.LastMacAddress(office, "10.0.0.1"), "02-00-00-00-00-01");
}

// One check with the clock two years ahead removes only what a check a day after the
// newest one would, and the pruning time it leaves in the future holds up no later
// pruning once the clock is right again.
TEST_F(HistoryTest, AClockFarAheadRemovesNothingThatIsNotOld) {
  HistoryOptions twoDays;
  twoDays.retention = std::chrono::days{2};
  HistoryStore store(HistoryFile(), twoDays);
  const auto record = [&](HistoryTime at, char letter) {
    store.Record(Check(at, {Seen("10.0.0.1", letter)}), 1);
    return store.Changes(kNetwork, Day(0)).size();
  };
  for (int day = 0; day < 4; ++day) record(Day(day), "ADAD"[day]);
  EXPECT_EQ(record(Day(4), 'A'), 3u);  // day 1's change is more than two days old
  EXPECT_EQ(record(Day(730), 'A'), 1u);  // not everything: day 4's is not old
  EXPECT_EQ(store.LastSeen(kNetwork).size(), 1u);
  EXPECT_EQ(record(Day(6) + std::chrono::hours{2}, 'A'), 0u);  // day 4's is now
}

// Two sites with the same private addresses: each host's card is the one its own
// network's checks read, never the other site's.
TEST_F(HistoryTest, KnowsTheLastMacAddressOfAnAddressWithinItsNetwork) {
  HistoryStore store(HistoryFile());
  store.Record(Check(Minute(0), {Seen("10.0.0.5", 'A', "02-00-00-00-00-05")}, "/a.nwd"));
  store.Record(Check(Minute(5), {Seen("10.0.0.5", 'A', "02-00-00-00-00-55")}, "/b.nwd"));
  store.Record(Check(Minute(9), {Seen("10.0.0.5", 'D')}, "/a.nwd"));  // read no MAC address
  EXPECT_EQ(store.LastMacAddress("/a.nwd", "10.0.0.5"), "02-00-00-00-00-05");
  EXPECT_EQ(store.LastMacAddress("/b.nwd", "10.0.0.5"), "02-00-00-00-00-55");
  EXPECT_EQ(store.LastMacAddress("/a.nwd", "10.0.0.6"), std::nullopt);
  EXPECT_EQ(store.LastMacAddress("/c.nwd", "10.0.0.5"), std::nullopt);
}

TEST_F(HistoryTest, TakesTheHostsOfACheckedFile) {
  TComputers hosts(5);
  hosts[0] = {"10.0.0.1", "", "router", "", "Internet router", "unknown"};
  hosts[1] = {"10.0.0.2", "", "printer", "", "", "unknown"};
  hosts[2] = {"10.0.0.3", "", "nas", "", "", "unknown"};
  hosts[3] = {"10.0.0.5", "", "laptop", "", "", "unknown"};
  hosts[4] = {"10.0.0.4", "", "camera", "", "", "unknown"};  // the check gave no result
  const HostResults results = {{"alive", "02-00-00-00-00-01", "router.lan"},
                               {"dead", std::nullopt, "-unknown-"},
                               {std::nullopt, std::nullopt, std::nullopt},
                               {"dead", "02-00-00-00-00-05", std::nullopt, true}};
  const std::vector<HostObservation> seen = ObservationsOf(hosts, results);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].address, "10.0.0.1");
  EXPECT_EQ(seen[0].name, "router");
  EXPECT_EQ(seen[0].state, "alive");
  EXPECT_TRUE(seen[0].present);
  EXPECT_EQ(seen[0].macAddress, "02-00-00-00-00-01");
  EXPECT_EQ(seen[0].dnsName, "router.lan");
  EXPECT_EQ(seen[1].state, "dead");
  EXPECT_FALSE(seen[1].present);
  EXPECT_EQ(seen[1].dnsName, "");  // no name found is no name read
  // Dropped ping, but answered on the local link: present, its state as ping found it.
  EXPECT_EQ(seen[3].state, "dead");
  EXPECT_TRUE(seen[3].present);
  for (const std::size_t n : {2u, 4u}) {
    EXPECT_EQ(seen[n].state, "unknown") << n;
    EXPECT_FALSE(seen[n].present) << n;
    EXPECT_EQ(seen[n].macAddress, "") << n;
  }
}

// The history is kept per description file, by its path: a network it has no checks of
// is said to have none yet, with those it has.
TEST_F(HistoryTest, SaysWhichNetworksItHoldsForOneItHasNoHistoryOf) {
  HistoryStore store(HistoryFile());
  EXPECT_EQ(NoHistoryYet("/a.nwd", store.Networks()),
            "No history of /a.nwd yet; the history holds no network yet.");
  const struct {
    const char* recorded;
    const char* said;
  } cases[] = {
      {"/c.nwd", "No history of /a.nwd yet; the history holds /c.nwd."},
      {"/b.nwd", "No history of /a.nwd yet; the history holds /b.nwd and /c.nwd."},
      {"/e.nwd", "No history of /a.nwd yet; the history holds /b.nwd, /c.nwd and /e.nwd."},
      {"/d.nwd", "No history of /a.nwd yet; the history holds /b.nwd, /c.nwd, /d.nwd and 1 more."},
  };
  for (const auto& c : cases) {
    store.Record(Check(Minute(0), {Seen("10.0.0.1", 'A')}, c.recorded));
    EXPECT_EQ(NoHistoryYet("/a.nwd", store.Networks()), c.said) << c.recorded;
  }
}

class HistoryPathTest : public HistoryTest {
protected:
  void SetUp() override {
    HistoryTest::SetUp();
    for (const char* name : {"XDG_STATE_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    HistoryTest::TearDown();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(HistoryPathTest, DefaultPathFollowsXdgStateHome) {
  ::setenv("HOME", "/home/ann", 1);
  ::setenv("XDG_STATE_HOME", "/var/state/ann", 1);
  EXPECT_EQ(DefaultHistoryPath(), "/var/state/ann/lanterix/history.sqlite");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultHistoryPath(), "/home/ann/.local/state/lanterix/history.sqlite");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(DefaultHistoryPath(), "/home/ann/.local/state/lanterix/history.sqlite");
}

TEST_F(HistoryPathTest, TheFirstWriteMakesTheFolderForTheOwnerOnly) {
  ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
  const std::string path = DefaultHistoryPath();
  ASSERT_FALSE(fs::exists(folder_ / "lanterix"));
  HistoryStore store(path);
  store.Record(Check(Minute(0), {Seen("10.0.0.1", 'A')}));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::status(folder_ / "lanterix").permissions() & fs::perms::all,
            fs::perms::owner_all);
}

TEST_F(HistoryTest, ANetworkIsItsFilesAbsolutePath) {
  fs::create_directories(folder_ / "networks");
  std::ofstream(folder_ / "networks" / "office.nwd") << "Office\nDNS=10.0.0.1\n";
  fs::create_symlink(folder_ / "networks", folder_ / "link");
  Enter(folder_);
  const std::string network = fs::canonical(folder_ / "networks" / "office.nwd").string();
  EXPECT_EQ(NetworkOfFile("networks/office.nwd"), network);
  EXPECT_EQ(NetworkOfFile("./link/../networks/office.nwd"), network);
  EXPECT_EQ(NetworkOfFile((folder_ / "link" / "office.nwd").string()), network);
  EXPECT_EQ(NetworkOfFile("missing/new.nwd"),
            (fs::canonical(folder_) / "missing" / "new.nwd").string());
}

}  // namespace
