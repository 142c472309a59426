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

TEST(SystemLinkEvidence, EndsWithNothingWhenNoCheckBegan) {
  SystemLinkEvidence evidence;
  EXPECT_TRUE(evidence.End().empty());
}

}  // namespace
