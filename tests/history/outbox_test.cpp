#include "history/noticeoutbox.h"

#include "history/historyerror.h"
#include "history/notices.h"
#include "historytest.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

/// Letters for every channel named, each telling the changes of the check at minute.
OutboxLetters LettersFor(std::vector<std::string> channels, long long minute) {
  return [channels, minute](const std::vector<HostChange>& changes) {
    std::vector<std::pair<std::string, std::string>> letters;
    for (const std::string& channel : channels)
      letters.emplace_back(channel, RoundText(NoticeRoundOf(changes, "Office", "", HistoryTest::Minute(minute))));
    return letters;
  };
}

std::vector<std::string> WaitingAddresses(HistoryOutbox& outbox, const std::string& channel) {
  std::vector<std::string> addresses;
  for (const StoredRound& stored : outbox.Waiting(channel, 0))
    for (const NoticeChange& change : stored.round.changes) addresses.push_back(change.kind + " " + change.address);
  return addresses;
}

TEST_F(HistoryTest, TheOutboxKeepsEachChannelsRoundsInOrderUntilSent) {
  {
    HistoryStore store(HistoryFile());
    store.Record(Check(Minute(0), {Seen("10.0.0.5", 'A'), Seen("10.0.0.6", 'A')}), 1, LettersFor({"a", "b"}, 0));
    store.Record(Check(Minute(1), {Seen("10.0.0.5", 'D'), Seen("10.0.0.6", 'A')}), 1, LettersFor({"a", "b"}, 1));
    store.Record(Check(Minute(2), {Seen("10.0.0.5", 'A'), Seen("10.0.0.6", 'D')}), 1, LettersFor({"a", "b"}, 2));
  }
  HistoryOutbox outbox(HistoryFile());
  EXPECT_EQ(WaitingAddresses(outbox, "a"),
            (std::vector<std::string>{"went 10.0.0.5", "came 10.0.0.5", "went 10.0.0.6"}))
      << "nothing for the first check, which announces nothing";
  const std::vector<StoredRound> a = outbox.Waiting("a", 0);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].queued, Minute(1) + 10s) << "queued at the check's end";
  EXPECT_EQ(outbox.Waiting("a", a[0].id).size(), 1u);
  // Sending to a leaves b's; a's pace is kept for the next run, and a failure after it.
  outbox.Sent("a", {a[0].id, a[1].id}, Minute(3));
  outbox.Failed("b", 2, Minute(5));
  HistoryOutbox again(HistoryFile());
  EXPECT_TRUE(again.Waiting("a", 0).empty());
  EXPECT_EQ(again.Waiting("b", 0).size(), 2u);
  const ChannelPace paceA = again.Pace("a");
  EXPECT_EQ(paceA.failures, 0);
  EXPECT_EQ(paceA.lastSent, Minute(3));
  outbox.Failed("a", 1, Minute(4));
  const ChannelPace failedA = again.Pace("a");
  EXPECT_EQ(failedA.failures, 1);
  EXPECT_EQ(failedA.retryAt, Minute(4));
  EXPECT_EQ(failedA.lastSent, Minute(3)) << "a failure keeps when the channel last took one";
  const ChannelPace paceB = again.Pace("b");
  EXPECT_EQ(paceB.failures, 2);
  EXPECT_EQ(paceB.lastSent, std::nullopt);
  EXPECT_EQ(again.Pace("never used").failures, 0);
}

TEST_F(HistoryTest, ACheckAndItsMessagesAreKeptTogetherOrNotAtAll) {
  HistoryStore store(HistoryFile());
  store.Record(Check(Minute(0), {Seen("10.0.0.5", 'A')}), 1);
  EXPECT_THROW(store.Record(Check(Minute(1), {Seen("10.0.0.5", 'D')}), 1,
                            [](const std::vector<HostChange>&) -> std::vector<std::pair<std::string, std::string>> {
                              throw std::runtime_error("no message");
                            }),
               std::runtime_error);
  EXPECT_TRUE(store.Changes(kNetwork, Minute(0)).empty()) << "the check was not kept without them";
  // The same check again, now with its message.
  EXPECT_EQ(store.Record(Check(Minute(1), {Seen("10.0.0.5", 'D')}), 1, LettersFor({"a"}, 1)).size(), 1u);
  HistoryOutbox outbox(HistoryFile());
  EXPECT_EQ(WaitingAddresses(outbox, "a"), std::vector<std::string>{"went 10.0.0.5"});
}

TEST_F(HistoryTest, AnOutboxThatCannotBeOpenedThrowsAtItsUse) {
  const std::string folder = FileNamed("a-folder");
  std::filesystem::create_directory(folder);
  HistoryOutbox outbox(folder);
  EXPECT_THROW(outbox.Waiting("a", 0), HistoryError);
}

}  // namespace
