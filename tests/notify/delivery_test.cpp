#include "notify/delivery.h"
#include "notify/message.h"
#include "support/timezone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// 2026-03-02 10:00:00 UTC, a Monday.
const NoticeTime kTen = NoticeTime{} + 1772445600s;

NoticeRound RoundOf(const std::string& kind, const std::string& address, NoticeTime at) {
  return {"Office network", "", at, {{kind, "", address, at, at, "", ""}}};
}

/// The addresses of the rounds taken, in order.
std::vector<std::string> Addresses(const std::vector<NoticeRound>& rounds) {
  std::vector<std::string> addresses;
  for (const NoticeRound& round : rounds)
    for (const NoticeChange& change : round.changes) addresses.push_back(change.address);
  return addresses;
}

class DeliveryTest : public testing::Test {
protected:
  LocalTimeZone utc_{"UTC"};
  ChannelQueue queue_;
  DeliveryRules rules_;
};

TEST_F(DeliveryTest, ASingleCheckSendsAtOnce) {
  EXPECT_FALSE(queue_.DueAt(rules_));
  queue_.Add(RoundOf("went", "10.0.0.5", kTen), kTen);
  EXPECT_EQ(queue_.DueAt(rules_), kTen);
}

TEST_F(DeliveryTest, ChangesWithinTheGatheringTimeJoinOneMessage) {
  rules_.gather = true;
  // A host flapping: gone, back, gone again within the gathering time.
  queue_.Add(RoundOf("went", "10.0.0.5", kTen), kTen);
  queue_.Add(RoundOf("came", "10.0.0.5", kTen + 10s), kTen + 10s);
  queue_.Add(RoundOf("went", "10.0.0.5", kTen + 25s), kTen + 25s);
  EXPECT_EQ(queue_.DueAt(rules_), kTen + 30s);
  const std::vector<NoticeRound> taken = queue_.Take();
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_FALSE(queue_.DueAt(rules_)) << "nothing more is due while they are sent";
  queue_.Sent(kTen + 31s);
  EXPECT_TRUE(queue_.Empty());
  EXPECT_EQ(ComposeMessage(taken, {}, kTen + 30s).text,
            "10.0.0.5 went at 10:00:00, came at 10:00:10, went at 10:00:25\n");
}

TEST_F(DeliveryTest, AtMostOneMessageAMinuteTheRestFoldedIntoTheNext) {
  queue_.Add(RoundOf("went", "10.0.0.5", kTen), kTen);
  queue_.Take();
  queue_.Sent(kTen + 1s);
  queue_.Add(RoundOf("came", "10.0.0.5", kTen + 10s), kTen + 10s);
  queue_.Add(RoundOf("went", "10.0.0.6", kTen + 40s), kTen + 40s);
  EXPECT_EQ(queue_.DueAt(rules_), kTen + 61s);
  EXPECT_EQ(Addresses(queue_.Take()), (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
}

TEST_F(DeliveryTest, FailuresAreTriedAgainAfterGrowingWaitsInOrder) {
  queue_.Add(RoundOf("went", "10.0.0.5", kTen), kTen);
  queue_.Take();
  EXPECT_EQ(queue_.Failed(kTen), 1);
  EXPECT_EQ(queue_.DueAt(rules_), kTen + 30s);
  queue_.Add(RoundOf("went", "10.0.0.6", kTen + 5s), kTen + 5s);
  queue_.Take();
  EXPECT_EQ(queue_.Failed(kTen + 30s), 2);
  EXPECT_EQ(queue_.DueAt(rules_), kTen + 90s);
  queue_.Add(RoundOf("came", "10.0.0.5", kTen + 50s), kTen + 50s);
  EXPECT_EQ(Addresses(queue_.Take()), (std::vector<std::string>{"10.0.0.5", "10.0.0.6", "10.0.0.5"}));
  EXPECT_EQ(queue_.Sent(kTen + 91s), 2);
  queue_.Add(RoundOf("went", "10.0.0.7", kTen + 200s), kTen + 200s);
  EXPECT_EQ(queue_.DueAt(rules_), kTen + 200s) << "a success ends the waits";
}

TEST(RetryWaitTest, DoublesFromHalfAMinuteUpToAnHour) {
  const std::pair<int, std::chrono::seconds> cases[] = {
      {1, 30s}, {2, 60s}, {3, 120s}, {5, 480s}, {7, 1920s}, {8, 3600s}, {1000, 3600s}};
  for (const auto& [failures, wait] : cases) EXPECT_EQ(RetryWait(failures), wait) << failures;
  // retry= of the notifications file: from its first wait, and still at most an hour.
  const std::pair<int, std::chrono::seconds> fromOne[] = {{1, 1s}, {2, 2s}, {4, 8s}, {13, 3600s}};
  for (const auto& [failures, wait] : fromOne) EXPECT_EQ(RetryWait(failures, 1s), wait) << failures;
}

TEST_F(DeliveryTest, QuietHoursHoldEverythingForOneDigestAtTheirEnd) {
  rules_.gather = true;
  rules_.quietHours = ParseQuietHours("22:00-07:00");
  const NoticeTime night = kTen + 12h - 10s;  // 21:59:50: its gathering ends in the quiet hours
  const NoticeTime morning = kTen + 21h;     // 07:00 the next day
  queue_.Add(RoundOf("went", "10.0.0.5", night), night);
  EXPECT_EQ(queue_.DueAt(rules_), morning);
  queue_.Add(RoundOf("came", "10.0.0.5", kTen + 16h), kTen + 16h);  // 02:00
  queue_.Add(RoundOf("went", "10.0.0.6", kTen + 20h), kTen + 20h);  // 06:00
  EXPECT_EQ(queue_.DueAt(rules_), morning);
  const Message digest = ComposeMessage(queue_.Take(), {}, morning);
  EXPECT_EQ(digest.title, "2 went, 1 came on Office network");
  EXPECT_EQ(digest.text,
            "10.0.0.5 went at 2026-03-02 21:59:50, came at 02:00:00\n"
            "10.0.0.6 went at 06:00:00\n");
}

TEST_F(DeliveryTest, APauseHoldsWhatWaitedBeforeItUntilItEnds) {
  queue_.Add(RoundOf("went", "10.0.0.5", kTen), kTen);
  rules_.pausedUntil = kTen + 2h;
  EXPECT_EQ(queue_.DueAt(rules_), kTen + 2h);
}

TEST(QuietHoursTest, ReadsStretchesOfTheDayAndRefusesOthers) {
  const std::pair<const char*, const char*> read[] = {
      {"22:00-07:00", "22:00-07:00"}, {"9:30-17:05", "09:30-17:05"}, {"00:00-23:59", "00:00-23:59"}};
  for (const auto& [text, shown] : read) {
    const auto quiet = ParseQuietHours(text);
    ASSERT_TRUE(quiet) << text;
    EXPECT_EQ(QuietHoursText(*quiet), shown);
  }
  for (const char* text : {"", "22:00", "22-07", "24:00-07:00", "22:60-07:00", "07:00-07:00",
                           "22:00-07:00x", " 22:00-07:00", "-1:00-02:00", "22:000-07:00"})
    EXPECT_FALSE(ParseQuietHours(text)) << text;
}

TEST(QuietHoursTest, KnowsWhenTheyHoldAndWhenTheyEndAcrossMidnight) {
  const LocalTimeZone zone("UTC");
  const QuietHours night = *ParseQuietHours("22:00-07:00");
  const QuietHours day = *ParseQuietHours("09:00-17:00");
  const struct {
    const QuietHours& quiet;
    NoticeTime at;
    bool quietThen;
    NoticeTime end;
  } cases[] = {
      {night, kTen, false, kTen + 21h},            // 10:00: the next end is tomorrow's 07:00
      {night, kTen + 12h, true, kTen + 21h},       // 22:00 sharp
      {night, kTen + 14h, true, kTen + 21h},       // 00:00
      {night, kTen + 21h - 1s, true, kTen + 21h},  // 06:59:59
      {night, kTen + 21h, false, kTen + 45h},      // 07:00 sharp
      {day, kTen, true, kTen + 7h},
      {day, kTen + 7h, false, kTen + 31h},
      {day, kTen - 1h - 1s, false, kTen + 7h},     // 08:59:59
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsQuiet(c.quiet, c.at), c.quietThen) << QuietHoursText(c.quiet) << " " << (c.at - kTen).count();
    EXPECT_EQ(QuietEnd(c.quiet, c.at), c.end) << QuietHoursText(c.quiet) << " " << (c.at - kTen).count();
  }
}

TEST(QuietHoursTest, EndAtTheLocalMinuteAcrossAChangeOfClocks) {
  // Central Europe moved its clocks an hour ahead at 2026-03-29 02:00.
  const LocalTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const QuietHours night = *ParseQuietHours("22:00-07:00");
  const NoticeTime saturdayNight = NoticeTime{} + 1774731600s;  // 2026-03-28 22:00 CET
  EXPECT_TRUE(IsQuiet(night, saturdayNight));
  // 07:00 CEST is 05:00 UTC: eight hours later, not nine.
  EXPECT_EQ(QuietEnd(night, saturdayNight), saturdayNight + 8h);
}

}  // namespace
