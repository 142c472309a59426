#include "notify/notifier.h"

#include <gtest/gtest.h>

#include <future>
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

}  // namespace
