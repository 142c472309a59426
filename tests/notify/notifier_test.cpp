#include "notify/notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// Records what it is given; sends to channels whose topic is "down" fail, and to those
/// whose topic is "stuck" wait until released, as a server that never answers does until
/// the time limit.
class ScriptedSender final : public ISender {
public:
  SendOutcome Send(const Channel& channel, const Message& message) override {
    if (channel.topic == "stuck") released_.wait();
    const std::lock_guard lock(mutex_);
    sent_.push_back(channel.topic + ": " + message.title);
    if (channel.topic == "down") return {false, "Couldn't connect to server"};
    return {true, {}};
  }
  std::vector<std::string> Sent() {
    const std::lock_guard lock(mutex_);
    return sent_;
  }
  void Release() { release_.set_value(); }

private:
  std::mutex mutex_;
  std::vector<std::string> sent_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

NotificationSettings SettingsFor(const std::vector<std::string>& lines) {
  NotificationSettings settings;
  for (const std::string& line : lines) settings.channels.push_back(*ParseChannel(line).channel);
  return settings;
}

NoticeRound Went(const std::string& address) {
  const NoticeTime now = std::chrono::system_clock::now();
  return {"Lab", "", now, {{"went", "", address, now, now, "", ""}}};
}

struct Told {
  std::mutex mutex;
  std::vector<std::string> lines;
  Notifier::Tell Into() {
    return [this](const std::string& channel, const std::string& failure) {
      const std::lock_guard lock(mutex);
      lines.push_back(channel + ": " + (failure.empty() ? "sent again" : failure));
    };
  }
};

TEST(NotifierTest, AChannelThatNeverAnswersHoldsUpNoOther) {
  auto sender = std::make_shared<ScriptedSender>();
  Told told;
  {
    Notifier notifier(SettingsFor({"ntfy://a/stuck", "ntfy://a/fine"}), {}, sender, told.Into());
    notifier.Announce(Went("10.0.0.5"));
    EXPECT_FALSE(notifier.Settle(300ms)) << "the stuck channel is still sending";
    EXPECT_EQ(sender->Sent(), std::vector<std::string>{"fine: 1 went on Lab"});
    sender->Release();
    EXPECT_TRUE(notifier.Settle(5s));
  }
  EXPECT_EQ(sender->Sent().size(), 2u);
  EXPECT_TRUE(told.lines.empty());
}

TEST(NotifierTest, AFailureIsToldWithTheChannelsSecretsMasked) {
  auto sender = std::make_shared<ScriptedSender>();
  sender->Release();
  Told told;
  Notifier notifier(SettingsFor({"ntfy://ntfy.lan/down token=tk_hunter2"}), {}, sender, told.Into());
  notifier.Announce(Went("10.0.0.5"));
  EXPECT_TRUE(notifier.Settle(5s)) << "a failed message waits for its next try, not now";
  const std::lock_guard lock(told.mutex);
  EXPECT_EQ(told.lines, std::vector<std::string>{
                            "ntfy://ntfy.lan/down: Couldn't connect to server; trying again in "
                            "30 s"});
}

TEST(NotifierTest, OnlyListedHostsAndNothingWhilePaused) {
  auto sender = std::make_shared<ScriptedSender>();
  sender->Release();
  NotificationSettings settings = SettingsFor({"ntfy://a/fine"});
  settings.hosts = {"10.0.0.6"};
  DeliveryRules rules;
  rules.spacing = 0ms;
  Told told;
  Notifier notifier(settings, rules, sender, told.Into());
  notifier.Announce(Went("10.0.0.5"));  // not listed
  notifier.PauseUntil(std::chrono::system_clock::now() + 1h);
  notifier.Announce(Went("10.0.0.6"));  // paused
  EXPECT_TRUE(notifier.Settle(2s));
  EXPECT_TRUE(sender->Sent().empty());
  notifier.PauseUntil(std::chrono::system_clock::now());
  notifier.Announce(Went("10.0.0.6"));
  EXPECT_TRUE(notifier.Settle(5s));
  EXPECT_EQ(sender->Sent(), std::vector<std::string>{"fine: 1 went on Lab"});
}

/// The outbox of a history file, in memory: what outlives a Notifier.
class MemoryOutbox final : public IOutbox {
public:
  void Put(const std::string& channel, const NoticeRound& round) {
    const std::lock_guard lock(mutex_);
    rows_[++lastId_] = {channel, RoundText(round)};
  }
  std::size_t Count() {
    const std::lock_guard lock(mutex_);
    return rows_.size();
  }
  void SetPace(const std::string& channel, ChannelPace pace) {
    const std::lock_guard lock(mutex_);
    paces_[channel] = pace;
  }
  std::vector<StoredRound> Waiting(const std::string& channel, std::int64_t afterId) override {
    const std::lock_guard lock(mutex_);
    std::vector<StoredRound> waiting;
    for (const auto& [id, row] : rows_) {
      if (row.first == channel && id > afterId)
        waiting.push_back({id, *RoundFromText(row.second), std::chrono::system_clock::now()});
    }
    return waiting;
  }
  ChannelPace Pace(const std::string& channel) override {
    const std::lock_guard lock(mutex_);
    return paces_[channel];
  }
  void Sent(const std::string& channel, const std::vector<std::int64_t>& ids, NoticeTime time) override {
    const std::lock_guard lock(mutex_);
    for (const std::int64_t id : ids) rows_.erase(id);
    paces_[channel] = {0, std::nullopt, time};
  }
  void Failed(const std::string& channel, int failures, NoticeTime retryAt) override {
    const std::lock_guard lock(mutex_);
    paces_[channel].failures = failures;
    paces_[channel].retryAt = retryAt;
  }

private:
  std::mutex mutex_;
  std::int64_t lastId_ = 0;
  std::map<std::int64_t, std::pair<std::string, std::string>> rows_;
  std::map<std::string, ChannelPace> paces_;
};

/// A channel that is down until told it is up again; keeps the texts it took.
class FlakySender final : public ISender {
public:
  std::atomic<bool> up = false;
  std::atomic<int> tries = 0;
  SendOutcome Send(const Channel&, const Message& message) override {
    ++tries;
    if (!up) return {false, "Couldn't connect to server"};
    const std::lock_guard lock(mutex_);
    taken_.push_back(message.title + "\n" + message.text);
    return {true, {}};
  }
  std::vector<std::string> Taken() {
    const std::lock_guard lock(mutex_);
    return taken_;
  }

private:
  std::mutex mutex_;
  std::vector<std::string> taken_;
};

NoticeRound Round(const std::string& kind, const std::string& name) {
  const NoticeTime at = std::chrono::system_clock::now();
  return {"Lab", "", at, {{kind, name, "10.0.0.5", at, at, "", ""}}};
}

TEST(NotifierOutboxTest, ADownChannelGetsEveryRoundOnceInOrderAcrossRestarts) {
  const std::string channel = "ntfy://a/office";
  auto outbox = std::make_shared<MemoryOutbox>();
  auto sender = std::make_shared<FlakySender>();
  DeliveryRules rules;
  rules.spacing = 0ms;
  rules.firstRetry = 1h;  // no try in the test's time but those of a new run
  Told told;
  {
    // A run while the channel is down: its round stays in the outbox with the failure.
    Notifier notifier(SettingsFor({channel}), rules, sender, told.Into(), outbox);
    for (const auto& [key, text] : notifier.Letters(Round("went", "nas"))) outbox->Put(key, *RoundFromText(text));
    notifier.Collect();
    EXPECT_TRUE(notifier.Settle(5s));
    EXPECT_EQ(notifier.Unsent(), std::vector<std::string>{channel}) << "its failure was told here";
  }
  EXPECT_EQ(outbox->Pace(channel).failures, 1);
  {
    // The next run adds a round but waits for the retry time that the outbox kept, and
    // says nothing more about a failure told before.
    Notifier notifier(SettingsFor({channel}), rules, sender, told.Into(), outbox);
    for (const auto& [key, text] : notifier.Letters(Round("came", "nas"))) outbox->Put(key, *RoundFromText(text));
    notifier.Collect();
    EXPECT_TRUE(notifier.Settle(5s));
    EXPECT_TRUE(notifier.Unsent().empty());
  }
  EXPECT_EQ(sender->tries, 1);
  EXPECT_EQ(outbox->Count(), 2u);
  // Back up, and the retry time has come: a new run sends both, in order, as one message.
  sender->up = true;
  outbox->SetPace(channel, {3, std::chrono::system_clock::now() - 1s, std::nullopt});
  {
    Notifier notifier(SettingsFor({channel}), rules, sender, told.Into(), outbox);
    EXPECT_TRUE(notifier.Settle(5s));
  }
  const std::vector<std::string> taken = sender->Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].starts_with("1 went, 1 came on Lab\n")) << taken[0];
  EXPECT_LT(taken[0].find(" went at "), taken[0].find(", came at ")) << taken[0];
  EXPECT_EQ(outbox->Count(), 0u);
  // A later run sends nothing again.
  { Notifier notifier(SettingsFor({channel}), rules, sender, told.Into(), outbox); }
  EXPECT_EQ(sender->Taken().size(), 1u);
  const std::lock_guard lock(told.mutex);
  ASSERT_EQ(told.lines.size(), 2u);
  EXPECT_EQ(told.lines[0], channel + ": Couldn't connect to server; trying again in 60 min");
  EXPECT_EQ(told.lines[1], channel + ": sent again");
}

// A one-shot run within quiet hours leaves the digest to the first run after them.
TEST(NotifierOutboxTest, QuietHoursLeaveTheDigestToALaterRun) {
  const std::string channel = "ntfy://a/office";
  auto outbox = std::make_shared<MemoryOutbox>();
  auto sender = std::make_shared<FlakySender>();
  sender->up = true;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const int minute = local.tm_hour * 60 + local.tm_min;
  DeliveryRules quiet;
  quiet.quietHours = QuietHours{(minute + 1440 - 60) % 1440, (minute + 60) % 1440};
  Told told;
  {
    Notifier notifier(SettingsFor({channel}), quiet, sender, told.Into(), outbox);
    for (const auto& [key, text] : notifier.Letters(Round("went", "nas"))) outbox->Put(key, *RoundFromText(text));
    notifier.Collect();
    EXPECT_TRUE(notifier.Settle(5s)) << "held, not due: the run may end";
    EXPECT_TRUE(notifier.Unsent().empty()) << "nothing failed: nothing to say";
  }
  EXPECT_EQ(sender->tries, 0);
  EXPECT_EQ(outbox->Count(), 1u);
  {
    Notifier notifier(SettingsFor({channel}), {}, sender, told.Into(), outbox);  // the hours ended
    EXPECT_TRUE(notifier.Settle(5s));
  }
  EXPECT_EQ(sender->Taken().size(), 1u);
  EXPECT_EQ(outbox->Count(), 0u);
}

TEST(NotifierOutboxTest, NoLettersForHostsNotAnnouncedOrWhilePaused) {
  auto outbox = std::make_shared<MemoryOutbox>();
  NotificationSettings settings = SettingsFor({"ntfy://a/one", "ntfy://a/two"});
  settings.hosts = {"nas"};
  Told told;
  Notifier notifier(settings, {}, std::make_shared<FlakySender>(), told.Into(), outbox);
  EXPECT_EQ(notifier.Letters(Round("went", "nas")).size(), 2u);
  EXPECT_TRUE(notifier.Letters(Round("went", "printer")).empty());
  notifier.PauseUntil(std::chrono::system_clock::now() + 1h);
  EXPECT_TRUE(notifier.Letters(Round("went", "nas")).empty());
}

TEST(RoundTextTest, KeepsEveryFieldThroughTheOutbox) {
  const NoticeTime at{std::chrono::milliseconds(1765000000123)};
  const NoticeRound round{"Office\tnet\\1", "10.0.0.53", at,
                          {{"went", "line\nbreak", "10.0.0.5", at, at - 1h, "00:11:22:33:44:55", ""},
                           {"came", "", "10.0.0.6", at, at, "", "nas.lan"}}};
  const auto back = RoundFromText(RoundText(round));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->network, round.network);
  EXPECT_EQ(back->at, at);
  ASSERT_EQ(back->changes.size(), 2u);
  EXPECT_EQ(back->changes[0].name, "line\nbreak");
  EXPECT_EQ(back->changes[0].since, at - 1h);
  EXPECT_EQ(back->changes[0].macAddress, "00:11:22:33:44:55");
  EXPECT_EQ(back->changes[1].dnsName, "nas.lan");
  EXPECT_EQ(RoundFromText("Lab\t\t12")->changes.size(), 0u);
  for (const char* broken : {"", "Lab\t\tnoon", "Lab\t\t12\nwent\tx", "Lab\\q\t\t12"})
    EXPECT_FALSE(RoundFromText(broken)) << broken;
}

}  // namespace
