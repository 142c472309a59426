#include "notify/message.h"
#include "support/timezone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// 2026-03-02 10:00:00 UTC
const NoticeTime kTen = NoticeTime{} + 1772445600s;

NoticeChange Change(const std::string& kind, const std::string& name, const std::string& address,
                    NoticeTime at = kTen) {
  return {kind, name, address, at, at - 3min, "", ""};
}

NoticeRound Round(std::vector<NoticeChange> changes, NoticeTime at = kTen,
                  const std::string& network = "Office network") {
  return {network, "10.0.0.2", at, std::move(changes)};
}

class MessageTest : public testing::Test {
protected:
  LocalTimeZone utc_{"UTC"};
};

TEST_F(MessageTest, TitleCountsEveryKindWentFirstAndTextHasALinePerHost) {
  const Message message = ComposeMessage(
      {Round({Change("came", "printer", "10.0.0.9"), Change("went", "nas", "10.0.0.5"),
              Change("unsteady", "", "10.0.0.7"), Change("went", "pc", "10.0.0.6"),
              Change("went", "laptop", "10.0.0.8")})},
      {}, kTen);
  EXPECT_EQ(message.title, "3 went, 1 came, 1 unsteady on Office network");
  EXPECT_EQ(message.text,
            "printer (10.0.0.9) came at 10:00:00\n"
            "nas (10.0.0.5) went at 10:00:00\n"
            "10.0.0.7 unsteady at 10:00:00\n"
            "pc (10.0.0.6) went at 10:00:00\n"
            "laptop (10.0.0.8) went at 10:00:00\n");
}

TEST_F(MessageTest, ANewDeviceIsToldByItsDnsNameAndItsCard) {
  NoticeChange named = Change("new", "", "10.0.0.57");
  named.dnsName = "anna-pc.office.lan";
  named.macAddress = "00:1b:21:0a:0b:0c";
  NoticeChange unnamed = Change("new", "", "10.0.0.60");
  unnamed.macAddress = "da:a1:19:00:00:01";
  const Message message =
      ComposeMessage({Round({named, unnamed, Change("new", "", "fe80::1")})}, {}, kTen);
  EXPECT_EQ(message.title, "3 new on Office network");
  EXPECT_EQ(message.text,
            "anna-pc.office.lan (10.0.0.57, 00:1b:21:0a:0b:0c) new at 10:00:00\n"
            "10.0.0.60 (da:a1:19:00:00:01) new at 10:00:00\n"
            "fe80::1 new at 10:00:00\n");
}

TEST_F(MessageTest, ThirtyHostsGoingMakeOneMessageOfThirtyLines) {
  std::vector<NoticeChange> changes;
  for (int n = 1; n <= 30; ++n) changes.push_back(Change("went", "", "10.0.1." + std::to_string(n)));
  const Message message = ComposeMessage({Round(changes)}, {}, kTen);
  EXPECT_EQ(message.title, "30 went on Office network");
  EXPECT_EQ(std::count(message.text.begin(), message.text.end(), '\n'), 30);
}

TEST_F(MessageTest, AWayToOthersThatWentIsToldFirstWithTheHostsThatWentWithIt) {
  std::vector<NoticeChange> changes{Change("came", "printer", "10.0.0.9")};
  for (int n = 1; n <= 12; ++n) changes.push_back(Change("went", "h" + std::to_string(n), "10.0.1." + std::to_string(n)));
  changes.push_back(Change("went", "gateway", "10.0.0.1"));  // the cause comes last in the round
  const Message message = ComposeMessage({Round(changes)}, {"10.0.0.1"}, kTen);
  EXPECT_EQ(message.title, "13 went, 1 came on Office network");
  std::string expected = "gateway went, and with it 12 hosts\n";
  for (int n = 1; n <= 12; ++n)
    expected += "  h" + std::to_string(n) + " (10.0.1." + std::to_string(n) + ") went at 10:00:00\n";
  expected += "printer (10.0.0.9) came at 10:00:00\n";
  EXPECT_EQ(message.text, expected);
  EXPECT_NE(message.json.find("\"address\": \"10.0.1.1\", \"at\""), std::string::npos);
  EXPECT_NE(message.json.find("\"cause\": \"10.0.0.1\""), std::string::npos);
}

TEST_F(MessageTest, CausesAreTheViaHostsByNameOrAddressAndTheDnsServer) {
  const struct {
    const char* name;
    std::vector<std::string> via;
    std::vector<NoticeChange> changes;
    std::string text;
  } cases[] = {
      {"DnsServer", {}, {Change("went", "pc", "10.0.0.6"), Change("went", "dns", "10.0.0.2")},
       "dns went, and with it 1 host\n  pc (10.0.0.6) went at 10:00:00\n"},
      {"ViaByName", {"gateway"},
       {Change("went", "gateway", "10.0.0.1"), Change("went", "pc", "10.0.0.6")},
       "gateway went, and with it 1 host\n  pc (10.0.0.6) went at 10:00:00\n"},
      {"TwoCauses", {"10.0.0.1"},
       {Change("went", "gateway", "10.0.0.1"), Change("went", "dns", "10.0.0.2"),
        Change("went", "pc", "10.0.0.6"), Change("went", "nas", "10.0.0.5")},
       "gateway and dns went, and with them 2 hosts\n  pc (10.0.0.6) went at 10:00:00\n"
       "  nas (10.0.0.5) went at 10:00:00\n"},
      {"CauseAlone", {"10.0.0.1"},
       {Change("went", "gateway", "10.0.0.1"), Change("came", "pc", "10.0.0.6")},
       "gateway (10.0.0.1) went at 10:00:00\npc (10.0.0.6) came at 10:00:00\n"},
      {"CauseCameBack", {"10.0.0.1"},
       {Change("came", "gateway", "10.0.0.1"), Change("went", "pc", "10.0.0.6")},
       "gateway (10.0.0.1) came at 10:00:00\npc (10.0.0.6) went at 10:00:00\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComposeMessage({Round(c.changes)}, c.via, kTen).text, c.text) << c.name;
}

TEST_F(MessageTest, RoundsFoldedIntoOneMessageGiveEachHostOneLine) {
  const Message message = ComposeMessage(
      {Round({Change("went", "nas", "10.0.0.5")}),
       Round({Change("came", "nas", "10.0.0.5", kTen + 20s), Change("went", "pc", "10.0.0.6", kTen + 20s)},
             kTen + 20s)},
      {}, kTen + 30s);
  EXPECT_EQ(message.title, "2 went, 1 came on Office network");
  EXPECT_EQ(message.text,
            "nas (10.0.0.5) went at 10:00:00, came at 10:00:20\n"
            "pc (10.0.0.6) went at 10:00:20\n");
}

TEST_F(MessageTest, ADigestOfSeveralNetworksAndDaysSaysWhichAndWhen) {
  const Message message = ComposeMessage(
      {Round({Change("went", "nas", "10.0.0.5", kTen - 24h)}, kTen - 24h),
       Round({Change("went", "cam", "192.168.5.3")}, kTen, "Lab")},
      {}, kTen);
  EXPECT_EQ(message.title, "2 went on Office network, Lab");
  EXPECT_EQ(message.text,
            "Office network:\n"
            "nas (10.0.0.5) went at 2026-03-01 10:00:00\n"
            "Lab:\n"
            "cam (192.168.5.3) went at 10:00:00\n");
}

TEST_F(MessageTest, NamesFromTheFileCannotBreakLinesOrHeaders) {
  NoticeChange hostile = Change("went", "a\rb\x1b[2J\nc", "10.0.0.5");
  const Message message = ComposeMessage({Round({hostile}, kTen, "Lab\r\nBcc: x@y.z")}, {}, kTen);
  EXPECT_EQ(message.title.find_first_of("\r\n\x1b"), std::string::npos) << message.title;
  EXPECT_EQ(std::count(message.text.begin(), message.text.end(), '\n'), 1) << message.text;
  EXPECT_EQ(message.text.find_first_of("\r\x1b"), std::string::npos) << message.text;
}

TEST_F(MessageTest, OnlyTheListedHostsAreAnnounced) {
  const NoticeRound round = Round({Change("went", "nas", "10.0.0.5"), Change("went", "pc", "10.0.0.6"),
                                   Change("came", "", "10.0.0.7")});
  EXPECT_EQ(AnnouncedPart(round, {}).changes.size(), 3u);
  const NoticeRound listed = AnnouncedPart(round, {"nas", "10.0.0.7"});
  ASSERT_EQ(listed.changes.size(), 2u);
  EXPECT_EQ(listed.changes[0].address, "10.0.0.5");
  EXPECT_EQ(listed.changes[1].address, "10.0.0.7");
  EXPECT_TRUE(AnnouncedPart(round, {"router"}).changes.empty());
}

}  // namespace
