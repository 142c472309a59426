#pragma once

#include "notify/delivery.h"
#include "notify/notificationsfile.h"
#include "notify/sender.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Delivers the rounds of changes to every channel of a notifications file, each channel
/// on a thread of its own, so that a channel that is down or never answers holds up
/// neither the checks nor the other channels. Messages keep their order per channel; a
/// failed one is tried again after growing waits (RetryWait) with whatever came meanwhile
/// folded in. What could not be sent is told once per run of failures, and the first
/// message sent after them, through tell (called from the channels' threads, which wait
/// for it: it must not call the Notifier).
class Notifier {
public:
  /// channel: as shown; failure: why a message could not be sent ("... ; trying again in
  /// 30 s"), or empty when one was sent again after failures.
  using Tell = std::function<void(const std::string& channel, const std::string& failure)>;

  Notifier(NotificationSettings settings, DeliveryRules rules, std::shared_ptr<ISender> sender,
           Tell tell);
  /// Ends the threads, stopping the sender's tries in progress.
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  /// Queues the part of round the settings announce for every channel, unless nothing of
  /// it is announced or the notifications are paused.
  void Announce(const NoticeRound& round);
  /// Mutes the notifications until then (a time past ends a pause).
  void PauseUntil(NoticeTime until);
  /// Whether the changes within the gathering time join one message (repeated checks).
  void SetGathering(bool gather);
  /// Waits until no channel has a message due now or being sent, or limit has passed;
  /// true when none has.
  bool Settle(std::chrono::milliseconds limit);
  /// Whether no channel has a message due now or being sent.
  bool Idle() const;
  /// The channels (as shown) that have a message waiting, which ends with this object.
  std::vector<std::string> Unsent() const;

private:
  struct Lane {
    Channel channel;
    ChannelQueue queue;
    std::thread thread;
  };
  void Run(Lane& lane);
  bool Settled(NoticeTime now) const;

  NotificationSettings settings_;
  DeliveryRules rules_;
  std::shared_ptr<ISender> sender_;
  Tell tell_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Lane>> lanes_;
};
