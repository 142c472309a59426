// The watch for strangers that the window and lanterix-check share: what it takes from the
// neighbour table and the listener, when it tells of what it heard, and the recording of
// sightings in the history with the file's hosts and the cards' makers.
#include "engine/strangerwatch.h"

#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace std::chrono_literals;

struct FakeLinks {
  std::optional<std::vector<Sighting>> table;
  std::vector<Sighting> heard;
  std::string refusal;  ///< why listening is refused; empty: it is not
  std::vector<std::chrono::milliseconds> readWithin;

  SightingSources Sources() {
    SightingSources sources;
    sources.neighbours = [this](std::chrono::milliseconds within) {
      readWithin.push_back(within);
      return table;
    };
    sources.listen = [this](std::string& why) -> std::function<std::vector<Sighting>()> {
      if (!refusal.empty()) {
        why = refusal;
        return {};
      }
      return [this] { return std::exchange(heard, {}); };
    };
    return sources;
  }
};

TEST(StrangerWatch, TakesTheTableOfTheCheckAndWhatWasHeardTidied) {
  FakeLinks links;
  links.table = std::vector<Sighting>{{"02:00:00:00:00:0a", "10.0.0.10"},
                                      {"01:00:5e:00:00:01", "224.0.0.1"}};  // multicast: nothing
  StrangerWatch watch(true, links.Sources());
  EXPECT_TRUE(watch.Listening());
  EXPECT_EQ(watch.WhyNotListening(), "");
  int told = 0;
  QObject::connect(&watch, &StrangerWatch::heard, [&] { ++told; });
  links.heard = {{"02:00:00:00:00:0b", "10.0.0.11"}, {"02:00:00:00:00:0a", "10.0.0.10"}};
  ASSERT_TRUE(WaitUntil([&] { return told > 0; }, 5000));
  EXPECT_EQ(watch.Take(1500ms), (std::vector<Sighting>{{"02:00:00:00:00:0a", "10.0.0.10"},
                                                       {"02:00:00:00:00:0b", "10.0.0.11"}}));
  EXPECT_EQ(links.readWithin, std::vector<std::chrono::milliseconds>{1500ms});
  // Between checks only what was heard since, without the table; a table that cannot be
  // read adds nothing.
  EXPECT_TRUE(watch.Take(0ms).empty());
  EXPECT_EQ(links.readWithin.size(), 1u);
  links.table.reset();
  links.heard = {{"02:00:00:00:00:0c", "fe80::c"}};
  EXPECT_EQ(watch.Take(10ms), (std::vector<Sighting>{{"02:00:00:00:00:0c", "fe80::c"}}));
}

TEST(StrangerWatch, WithoutTheRightToListenReadsOnlyTheTable) {
  FakeLinks links;
  links.refusal = "cannot listen on the local links (Operation not permitted): it needs the "
                  "right to capture packets, CAP_NET_RAW";
  links.table = std::vector<Sighting>{{"02:00:00:00:00:0a", "10.0.0.10"}};
  StrangerWatch watch(true, links.Sources());
  EXPECT_FALSE(watch.Listening());
  EXPECT_EQ(watch.WhyNotListening(), links.refusal);
  EXPECT_EQ(watch.Take(1s).size(), 1u);
  // Not asked to listen: no complaint.
  links.refusal.clear();
  StrangerWatch quiet(false, links.Sources());
  EXPECT_FALSE(quiet.Listening());
  EXPECT_EQ(quiet.WhyNotListening(), "");
}

TEST(RecordStrangerSightings, PassesTheFilesHostsAndNamesTheMakers) {
  QTemporaryDir folder;
  HistoryStore store(folder.filePath("history.sqlite").toStdString());
  const std::string network = "/srv/office.nwd";
  const HistoryTime at = std::chrono::system_clock::now();
  // The file writes an address with leading zeros; the sighting gives it as ping reaches it.
  const TComputers hosts = {{"010.0.0.002", "", "printer", "", "", ""}};
  const CardMaker makerOf = [](const std::string& mac) -> std::optional<std::string> {
    if (mac == "00:1b:21:0a:0b:0c") return "Intel Corporate";
    return std::nullopt;
  };
  std::vector<HostChange> lettersGot;
  const OutboxLetters letters = [&](const std::vector<HostChange>& changes) {
    lettersGot = changes;
    return std::vector<std::pair<std::string, std::string>>{};
  };
  const std::vector<HostChange> changes = RecordStrangerSightings(
      store, network,
      {{"02:00:00:00:00:02", "10.0.0.2"}, {"00:1b:21:0a:0b:0c", "10.0.0.57"},
       {"da:a1:19:00:00:01", "10.0.0.60"}},
      hosts, at, StrangerRules{}, makerOf, letters);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].address, "10.0.0.57");
  EXPECT_EQ(changes[0].kind, ChangeKind::New);
  EXPECT_EQ(changes[0].maker, "Intel Corporate");
  EXPECT_EQ(changes[1].address, "10.0.0.60");
  EXPECT_EQ(changes[1].maker, "");
  // The messages name the makers too.
  ASSERT_EQ(lettersGot.size(), 2u);
  EXPECT_EQ(lettersGot[0].maker, "Intel Corporate");
  const std::vector<StrangerMemory> kept = store.Strangers(network);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(StrangerAddressesText(kept[0]).empty(), false);
}

TEST(StrangerAddressesText, JoinsTheAddressesLatestFirst) {
  StrangerMemory device;
  EXPECT_EQ(StrangerAddressesText(device), "");
  device.addresses = {"10.0.0.57", "fe80::1"};
  EXPECT_EQ(StrangerAddressesText(device), "10.0.0.57 fe80::1");
}

}  // namespace
