#include "historytest.h"

#include <gtest/gtest.h>

namespace {

using Kind = ChangeKind;

constexpr const char* kPrinterCard = "00:11:22:33:44:55";
constexpr const char* kLaptop = "00:1b:21:0a:0b:0c";
constexpr const char* kPhone = "da:a1:19:00:00:01";  // locally administered

class StrangersTest : public HistoryTest {
protected:
  void SetUp() override {
    HistoryTest::SetUp();
    store_ = std::make_unique<HistoryStore>(HistoryFile());
    // The printer, listed at 10.0.0.13, was read with its card's address (arp's form).
    store_->Record(Check(Minute(0), {Seen("10.0.0.13", 'A', "00-11-22-33-44-55")}));
  }

  std::vector<HostChange> See(HistoryTime at, std::vector<Sighting> sightings,
                              const StrangerRules& rules = {}) {
    return store_->RecordSightings(kNetwork, sightings, {"10.0.0.13"}, at, rules);
  }

  static std::string Kinds(const std::vector<HostChange>& changes) {
    std::string words;
    for (const HostChange& change : changes)
      words += std::string(words.empty() ? "" : " ") + std::string(ChangeKindWord(change.kind));
    return words;
  }

  std::unique_ptr<HistoryStore> store_;
};

TEST_F(StrangersTest, ANewDeviceIsAnnouncedOnceAndAgainOnlyAfterALongAbsence) {
  const StrangerRules rules;  // 30 days away before it is new again
  EXPECT_EQ(Kinds(See(Minute(1), {{kLaptop, "10.0.0.57"}, {kLaptop, "fe80::21b:21ff:fe0a:b0c"}},
                      rules)),
            "new");
  EXPECT_EQ(Kinds(See(Minute(2), {{kLaptop, "10.0.0.57"}}, rules)), "");
  EXPECT_EQ(Kinds(See(Day(20), {{kLaptop, "10.0.0.58"}}, rules)), "");  // away 20 days
  const auto back = See(Day(51), {{kLaptop, "10.0.0.58"}}, rules);     // away 31 days
  ASSERT_EQ(Kinds(back), "new");
  EXPECT_EQ(back[0].lastSeen, Day(20));

  const auto known = store_->Strangers(kNetwork);
  ASSERT_EQ(known.size(), 1u);
  EXPECT_EQ(known[0].macAddress, kLaptop);
  EXPECT_EQ(known[0].firstSeen, Minute(1));
  EXPECT_EQ(known[0].lastSeen, Day(51));
  EXPECT_EQ(known[0].addresses,
            (std::vector<std::string>{"10.0.0.58", "10.0.0.57", "fe80::21b:21ff:fe0a:b0c"}));
}

TEST_F(StrangersTest, TheAnnouncedAddressIsIpv4WhereThereIsOneAndIpv6OnlyDevicesAreStrangersToo) {
  const auto both = See(Minute(1), {{kLaptop, "fe80::1"}, {kLaptop, "10.0.0.57"}});
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].address, "10.0.0.57");
  const auto sixOnly = See(Minute(2), {{"00:1b:21:0a:0b:0d", "2001:db8::7"}});
  ASSERT_EQ(sixOnly.size(), 1u);
  EXPECT_EQ(sixOnly[0].address, "2001:db8::7");
}

TEST_F(StrangersTest, AListedHostAtAnotherAddressMovesOnceAndIsNoStranger) {
  const auto moved = See(Minute(1), {{kPrinterCard, "10.0.0.57"}});
  ASSERT_EQ(Kinds(moved), "moved");
  EXPECT_EQ(moved[0].name, "pc-10.0.0.13");
  EXPECT_EQ(moved[0].address, "10.0.0.57");
  EXPECT_EQ(moved[0].listedAddress, "10.0.0.13");
  EXPECT_EQ(Kinds(See(Minute(2), {{kPrinterCard, "10.0.0.57"}})), "");
  // At its listed address, or speaking IPv6 beside it, it is simply itself.
  EXPECT_EQ(Kinds(See(Minute(3), {{kPrinterCard, "10.0.0.13"}, {kPrinterCard, "fe80::1"}})), "");
  EXPECT_EQ(Kinds(See(Minute(4), {{kPrinterCard, "10.0.0.58"}})), "moved");
  EXPECT_TRUE(store_->Strangers(kNetwork).empty());
}

TEST_F(StrangersTest, RandomisedAddressesAreKeptButLeftOutOfAnnouncementsWhenAsked) {
  StrangerRules leaveOut;
  leaveOut.leaveOutRandomised = true;
  for (int check = 1; check <= 3; ++check) {
    const std::string mac = "da:a1:19:00:00:0" + std::to_string(check);
    EXPECT_EQ(Kinds(See(Minute(check), {{mac, "10.0.0.80"}}, leaveOut)), "") << check;
  }
  EXPECT_EQ(store_->Strangers(kNetwork).size(), 3u);
  EXPECT_EQ(Kinds(See(Minute(5), {{"da:a1:19:00:00:09", "10.0.0.80"}})), "new");
}

TEST_F(StrangersTest, AnAcknowledgedDeviceIsListedButNeverAnnouncedAgain) {
  See(Minute(1), {{kPhone, "10.0.0.70"}});
  EXPECT_FALSE(store_->AcknowledgeStranger(kNetwork, "02:00:00:00:00:99", "unknown"));
  EXPECT_TRUE(store_->AcknowledgeStranger(kNetwork, "DA-A1-19-00-00-01", "Anna's phone"));
  EXPECT_EQ(Kinds(See(Day(100), {{kPhone, "10.0.0.70"}})), "");
  const auto known = store_->Strangers(kNetwork);
  ASSERT_EQ(known.size(), 1u);
  EXPECT_TRUE(known[0].acknowledged);
  EXPECT_EQ(known[0].note, "Anna's phone");
}

TEST_F(StrangersTest, NothingIsKeptOfMeaninglessSightingsOrOfAnotherNetwork) {
  EXPECT_EQ(Kinds(See(Minute(1), {{"01:00:5e:00:00:01", "10.0.0.90"},  // multicast card
                                  {"00:00:00:00:00:00", "10.0.0.91"},
                                  {kLaptop, "0.0.0.0"},
                                  {kLaptop, "ff02::1"}})),
            "");
  EXPECT_TRUE(store_->Strangers(kNetwork).empty());
  store_->RecordSightings("/etc/lanterix/home.nwd", {{kLaptop, "10.0.0.57"}}, {}, Minute(2), {});
  EXPECT_TRUE(store_->Strangers(kNetwork).empty());
  EXPECT_EQ(Kinds(See(Minute(3), {{kLaptop, "10.0.0.57"}})), "new");
}

// The watch asks the file's DNS server for a stranger's name once, not at every check:
// again only when it had none and was last asked long enough ago.
TEST_F(StrangersTest, AStrangerIsAskedForItsNameOnceAndAgainOnlyWhenUnnamedAndAskedLongAgo) {
  constexpr const char* kSixOnly = "00:1b:21:0a:0b:0d";
  constexpr const char* kLinkLocalOnly = "00:1b:21:0a:0b:0e";
  const std::vector<Sighting> seen = {{kLaptop, "fe80::21b:21ff:fe0a:b0c"},
                                      {kLaptop, "10.0.0.57"},
                                      {kSixOnly, "fe80::7"},
                                      {kSixOnly, "2001:db8::7"},
                                      {kLinkLocalOnly, "fe80::8"},
                                      {kPrinterCard, "10.0.0.58"},  // moved: no stranger
                                      {"00:1b:21:0a:0b:0f", "10.0.0.13"}};  // at a listed address
  const auto toName = [&](HistoryTime askedBefore) {
    return store_->StrangersToName(kNetwork, seen, {"10.0.0.13"}, askedBefore);
  };
  const std::vector<Sighting> everyone = {{kLaptop, "10.0.0.57"}, {kSixOnly, "2001:db8::7"}};
  EXPECT_EQ(toName(Minute(1)), everyone);  // not known yet
  See(Minute(1), seen);
  EXPECT_EQ(toName(Minute(1)), everyone);  // known, never asked

  store_->NameStrangers(kNetwork, {{kLaptop, ""}, {"00-1B-21-0A-0B-0D", "six.lab.test"}},
                        Minute(1));
  EXPECT_FALSE(store_->NameStranger(kNetwork, "02:00:00:00:00:99", "nobody", Minute(1)));
  EXPECT_TRUE(toName(Minute(1)).empty());
  // Once its time has come, only the one without a name is asked again.
  EXPECT_EQ(toName(Minute(2)), (std::vector<Sighting>{{kLaptop, "10.0.0.57"}}));

  const auto known = store_->Strangers(kNetwork);
  const auto six = std::find_if(known.begin(), known.end(),
                                [&](const StrangerMemory& device) { return device.macAddress == kSixOnly; });
  ASSERT_NE(six, known.end());
  EXPECT_EQ(six->dnsName, "six.lab.test");
}

}  // namespace
