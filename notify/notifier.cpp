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
                   std::shared_ptr<ISender> sender, Tell tell, std::shared_ptr<IOutbox> outbox)
    : settings_(std::move(settings)),
      rules_(std::move(rules)),
      sender_(std::move(sender)),
      tell_(std::move(tell)),
      outbox_(std::move(outbox)) {
  for (const Channel& channel : settings_.channels) {
    auto lane = std::make_unique<Lane>();
    lane->channel = channel;
    if (outbox_) lane->queue.Restore(outbox_->Pace(channel.shown));
    lanes_.push_back(std::move(lane));
  }
  if (outbox_) Collect();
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

std::vector<std::pair<std::string, std::string>> Notifier::Letters(const NoticeRound& round) const {
  const NoticeRound announced = AnnouncedPart(round, settings_.hosts);
  std::vector<std::pair<std::string, std::string>> letters;
  if (announced.changes.empty()) return letters;
  {
    const std::lock_guard lock(mutex_);
    if (rules_.pausedUntil && std::chrono::system_clock::now() < *rules_.pausedUntil) return letters;
  }
  const std::string text = RoundText(announced);
  for (const auto& lane : lanes_) letters.emplace_back(lane->channel.shown, text);
  return letters;
}

void Notifier::Collect() {
  for (auto& lane : lanes_) {
    std::int64_t after = 0;
    {
      const std::lock_guard lock(mutex_);
      after = lane->queue.LastId();
    }
    // Read without the lock, which the channels' threads take; only this thread adds.
    std::vector<StoredRound> stored = outbox_->Waiting(lane->channel.shown, after);
    const std::lock_guard lock(mutex_);
    for (StoredRound& waiting : stored) lane->queue.Add(std::move(waiting.round), waiting.queued, waiting.id);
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
    return lane->queue.Sending() || lane->recording || (due && *due <= now);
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
    // With an outbox, messages that only wait for their time are safe there and go out in
    // a later run; a failure of this run, or a try cut short by the end, is said.
    if (!lane->queue.Empty() && (!outbox_ || lane->told || lane->queue.Sending()))
      unsent.push_back(lane->channel.shown);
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
    const std::vector<std::int64_t> ids = lane.queue.TakenIds();
    // Said once; the tries that follow are quiet until one succeeds, also in later runs
    // (the outbox keeps the count). Told before anyone waiting in Settle hears of it.
    if (outcome.sent) {
      if (lane.queue.Sent(ended) > 0) tell_(lane.channel.shown, {});
    } else if (const int failures = lane.queue.Failed(ended, rules_.firstRetry); failures == 1) {
      lane.told = true;
      tell_(lane.channel.shown, outcome.error + "; trying again in " +
                                    RetryText(RetryWait(failures, rules_.firstRetry)));
    }
    if (outbox_) {
      lane.recording = true;
      const ChannelPace pace = lane.queue.Pace();
      lock.unlock();
      Record(lane, outcome.sent, ids, pace);
      lock.lock();
      lane.recording = false;
    }
    changed_.notify_all();
  }
}

void Notifier::Record(Lane& lane, bool sent, const std::vector<std::int64_t>& ids,
                      const ChannelPace& pace) {
  try {
    if (sent) outbox_->Sent(lane.channel.shown, ids, *pace.lastSent);
    else outbox_->Failed(lane.channel.shown, pace.failures, *pace.retryAt);
  } catch (const std::exception& error) {
    // The messages still go out while the program runs; a later run may repeat one sent.
    const std::lock_guard lock(mutex_);
    tell_(lane.channel.shown, std::string("cannot keep the outbox up to date: ") + error.what());
  }
}
