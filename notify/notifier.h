#pragma once

#include "notify/delivery.h"
#include "notify/notificationsfile.h"
#include "notify/outbox.h"
#include "notify/sender.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/// Delivers the rounds of changes to every channel of a notifications file, each channel
/// on a thread of its own, so that a channel that is down or never answers holds up
/// neither the checks nor the other channels. Messages keep their order per channel; a
/// failed one is tried again after growing waits (RetryWait) with whatever came meanwhile
/// folded in. What could not be sent is told once per run of failures, and the first
/// message sent after them, through tell (called from the channels' threads, which wait
/// for it: it must not call the Notifier).
///
/// With an outbox, the rounds wait there instead of only in memory: the program that
/// announces a round puts it in (Letters, in the transaction of its check) and then hands
/// it on (Collect); a round leaves the outbox once its channel took it, and what waited
/// when an earlier run ended, and its channel's pace (failures, retry time, last message),
/// is taken up when the Notifier starts.
class Notifier {
public:
  /// channel: as shown; failure: why a message could not be sent ("... ; trying again in
  /// 30 s"), or empty when one was sent again after failures.
  using Tell = std::function<void(const std::string& channel, const std::string& failure)>;

  /// Reads the outbox's waiting rounds and pace of every channel first (its failures
  /// throw).
  Notifier(NotificationSettings settings, DeliveryRules rules, std::shared_ptr<ISender> sender,
           Tell tell, std::shared_ptr<IOutbox> outbox = nullptr);
  /// Ends the threads, stopping the sender's tries in progress.
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  /// Queues the part of round the settings announce for every channel, unless nothing of
  /// it is announced or the notifications are paused.
  void Announce(const NoticeRound& round);
  /// With an outbox: what to put in it for round, as Announce would queue it (the channel
  /// as shown, the round's RoundText); none when nothing of it is announced or the
  /// notifications are paused.
  std::vector<std::pair<std::string, std::string>> Letters(const NoticeRound& round) const;
  /// With an outbox: queues the rounds put in since (after the transaction that put them
  /// in). Its failures throw.
  void Collect();
  /// Mutes the notifications until then (a time past ends a pause).
  void PauseUntil(NoticeTime until);
  /// Whether the changes within the gathering time join one message (repeated checks).
  void SetGathering(bool gather);
  /// Waits until no channel has a message due now or being sent, or limit has passed;
  /// true when none has.
  bool Settle(std::chrono::milliseconds limit);
  /// Whether no channel has a message due now or being sent.
  bool Idle() const;
  /// The channels (as shown) that have a message waiting, which ends with this object;
  /// with an outbox, where the messages stay for the next run, only those whose failure
  /// was told in this run or that are being sent.
  std::vector<std::string> Unsent() const;

private:
  struct Lane {
    Channel channel;
    ChannelQueue queue;
    std::thread thread;
    bool recording = false;  ///< writing the outcome of a try to the outbox
    bool told = false;       ///< a failure was told in this run
  };
  void Run(Lane& lane);
  bool Settled(NoticeTime now) const;
  /// Writes the outcome of a try to the outbox (without holding the lock).
  void Record(Lane& lane, bool sent, const std::vector<std::int64_t>& ids, const ChannelPace& pace);

  NotificationSettings settings_;
  DeliveryRules rules_;
  std::shared_ptr<ISender> sender_;
  Tell tell_;
  std::shared_ptr<IOutbox> outbox_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Lane>> lanes_;
};
