// Freshness of neighbour table entries, on every platform: only a confirmation that came
// between two readings of the table is evidence.
#include "engine/linkevidence.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

NeighbourEntry Confirmed(milliseconds ago, milliseconds resolution = milliseconds(1)) {
  return {0x0a000001, true, ago, resolution};
}

TEST(ConfirmedSince, OnlyAConfirmationBetweenTheReadingsCounts) {
  const NeighbourEntry unconfirmed{0x0a000001, false, milliseconds(0), milliseconds(1)};
  const struct {
    const char* what;
    std::optional<NeighbourEntry> before;
    NeighbourEntry after;
    bool fresh;
  } cases[] = {
      {"no entry before, confirmed now", std::nullopt, Confirmed(milliseconds(1500)), true},
      {"resolving before, confirmed now", unconfirmed, Confirmed(milliseconds(1500)), true},
      {"not confirmed now", std::nullopt, unconfirmed, false},
      // Confirmed 2 s before the first reading, 1.75 s before it: aged by 1.75 s, no news.
      {"aged only", Confirmed(milliseconds(2000)), Confirmed(milliseconds(3750)), false},
      {"confirmed again", Confirmed(milliseconds(2000)), Confirmed(milliseconds(1740)), true},
      // Ages in 10 ms ticks: 2000 to 2010 before, 3740 to 3750 after; the same
      // confirmation, seen one tick younger.
      {"same, rounded", Confirmed(milliseconds(2000), milliseconds(11)),
       Confirmed(milliseconds(3740), milliseconds(11)), false},
      // A confirmation 5 ms after the first reading of an entry 2 s old then.
      {"young again, in ticks", Confirmed(milliseconds(2000), milliseconds(11)),
       Confirmed(milliseconds(1740), milliseconds(11)), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfirmedSince(c.before ? &*c.before : nullptr, c.after, milliseconds(1750)), c.fresh)
        << c.what;
  }
}

// One subnet on two interfaces (2 and 3): the same address has an entry on each.
TEST(AnsweredBetween, ComparesEachEntryWithTheSameInterfacesEntry) {
  constexpr std::uint32_t kHost = 0x0a000001;
  const auto on = [](std::uint32_t interfaceIndex, bool confirmed, milliseconds ago) {
    return NeighbourEntry{kHost, confirmed, ago, milliseconds(1), interfaceIndex};
  };
  using Table = std::vector<NeighbourEntry>;
  const struct {
    const char* what;
    std::optional<Table> before;
    Table after;
    bool answered;
  } cases[] = {
      // A stale entry on 3 only aged; the kernel asked on 2, in vain. Whichever order the
      // table lists them in, no answer.
      {"stale elsewhere, failed here", Table{on(3, true, milliseconds(60000)), on(2, false, {})},
       Table{on(2, false, {}), on(3, true, milliseconds(61750))}, false},
      {"same, listed the other way", Table{on(2, false, {}), on(3, true, milliseconds(60000))},
       Table{on(3, true, milliseconds(61750)), on(2, false, {})}, false},
      {"failed here, new on the other", Table{on(2, false, {})},
       Table{on(2, false, {}), on(3, true, milliseconds(500))}, true},
      {"confirmed again on the other", Table{on(2, false, {}), on(3, true, milliseconds(60000))},
       Table{on(2, false, {}), on(3, true, milliseconds(500))}, true},
      // The first reading failed: only a confirmation since the check began (1.75 s) counts,
      // not one from the 1.75 s before it.
      {"unread, confirmed during the check", std::nullopt, Table{on(2, true, milliseconds(1000))},
       true},
      {"unread, confirmed before the check", std::nullopt, Table{on(2, true, milliseconds(3000))},
       false},
      {"unread, confirmed maybe before", std::nullopt, Table{on(2, true, milliseconds(1750))},
       false},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint32_t> answered = AnsweredBetween(c.before, c.after, milliseconds(1750));
    EXPECT_EQ(!answered.empty(), c.answered) << c.what;
  }
}

TEST(SystemLinkEvidence, EndsWithNothingWhenNoCheckBegan) {
  SystemLinkEvidence evidence;
  EXPECT_TRUE(evidence.End().empty());
}

}  // namespace
