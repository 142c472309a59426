#include "notify/notifier.h"

#include "notify/message.h"

#include <algorithm>

namespace {

std::string RetryText(std::chrono::seconds wait) {
  const auto seconds = wait.count();
  return seconds < 60 ? std::to_string(seconds) + " s" : std::to_string(seconds / 60) + " min";
}

}  // namespace

Notifier::Notifier(NotificationSettings settings, DeliveryRules rules,
                   std::shared_ptr<ISender> sender, Tell tell)
    : settings_(std::move(settings)),
      rules_(std::move(rules)),
      sender_(std::move(sender)),
      tell_(std::move(tell)) {
  for (const Channel& channel : settings_.channels) {
    auto lane = std::make_unique<Lane>();
    lane->channel = channel;
    lanes_.push_back(std::move(lane));
  }
  for (auto& lane : lanes_) lane->thread = std::thread([this, &lane = *lane] { Run(lane); });
}

Notifier::~Notifier() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  sender_->Stop();
  changed_.notify_all();
  for (auto& lane : lanes_) lane->thread.join();
}

void Notifier::Announce(const NoticeRound& round) {
  NoticeRound announced = AnnouncedPart(round, settings_.hosts);
  if (announced.changes.empty()) return;
  const NoticeTime now = std::chrono::system_clock::now();
  {
    const std::lock_guard lock(mutex_);
    if (rules_.pausedUntil && now < *rules_.pausedUntil) return;
    for (auto& lane : lanes_) lane->queue.Add(announced, now);
  }
  changed_.notify_all();
}

void Notifier::PauseUntil(NoticeTime until) {
  {
    const std::lock_guard lock(mutex_);
    rules_.pausedUntil = until;
  }
  changed_.notify_all();
}

void Notifier::SetGathering(bool gather) {
  {
    const std::lock_guard lock(mutex_);
    rules_.gather = gather;
  }
  changed_.notify_all();
}

bool Notifier::Settled(NoticeTime now) const {
  return std::none_of(lanes_.begin(), lanes_.end(), [&](const auto& lane) {
    const auto due = lane->queue.DueAt(rules_);
    return lane->queue.Sending() || (due && *due <= now);
  });
}

bool Notifier::Idle() const {
  const std::lock_guard lock(mutex_);
  return Settled(std::chrono::system_clock::now());
}

std::vector<std::string> Notifier::Unsent() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> unsent;
  for (const auto& lane : lanes_) {
    if (!lane->queue.Empty()) unsent.push_back(lane->channel.shown);
  }
  return unsent;
}

bool Notifier::Settle(std::chrono::milliseconds limit) {
  using Steady = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  const auto deadline = Steady::now() + limit;
  while (!Settled(std::chrono::system_clock::now())) {
    if (Steady::now() >= deadline) return false;
    // Looked at again now and then as well: a message may fall due without any news.
    changed_.wait_until(lock, std::min(deadline, Steady::now() + std::chrono::milliseconds(50)));
  }
  return true;
}

void Notifier::Run(Lane& lane) {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto due = lane.queue.DueAt(rules_);
    const NoticeTime now = std::chrono::system_clock::now();
    if (!due) {
      changed_.wait(lock);
      continue;
    }
    if (*due > now) {
      changed_.wait_until(lock, *due);
      continue;
    }
    const std::vector<NoticeRound> rounds = lane.queue.Take();
    const std::vector<std::string> via = settings_.via;
    lock.unlock();
    const SendOutcome outcome = sender_->Send(lane.channel, ComposeMessage(rounds, via, now));
    lock.lock();
    const NoticeTime ended = std::chrono::system_clock::now();
    // Said once; the tries that follow are quiet until one succeeds. Told before anyone
    // waiting in Settle hears of it.
    if (outcome.sent) {
      if (lane.queue.Sent(ended) > 0) tell_(lane.channel.shown, {});
    } else if (const int failures = lane.queue.Failed(ended); failures == 1) {
      tell_(lane.channel.shown, outcome.error + "; trying again in " + RetryText(RetryWait(failures)));
    }
    changed_.notify_all();
  }
}
