#pragma once

#include "notify/notice.h"
#include "notify/notificationsfile.h"
#include "notify/outbox.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

/// How a channel's messages are paced.
struct DeliveryRules {
  /// Repeated checks (--watch, the window's repeated check): the changes within the
  /// gathering time of the first join one message. A single check sends at once.
  bool gather = false;
  std::chrono::seconds gathering = kDefaultGathering;
  /// At most one message per spacing and channel; what comes meanwhile joins the next.
  std::chrono::milliseconds spacing = std::chrono::minutes(1);
  /// Held within them, sent as one digest when they end.
  std::optional<QuietHours> quietHours;
  /// Muted until then: rounds announced meanwhile are not queued, and those queued
  /// before wait for its end.
  std::optional<NoticeTime> pausedUntil;
  /// The wait after a first failure (RetryWait).
  std::chrono::seconds firstRetry = kFirstRetryWait;
};

/// The wait before the next try after failures tries in a row failed: first (30 s unless
/// the notifications file says otherwise), doubled with every further failure, at most an
/// hour.
std::chrono::seconds RetryWait(int failures, std::chrono::seconds first = kFirstRetryWait);

/// The rounds waiting for one channel, oldest first, and what paces the channel's next
/// message: when it last sent one, and the failures since.
class ChannelQueue {
public:
  /// Queues a round announced at queued; id: its place in the outbox, 0 when it is in none.
  void Add(NoticeRound round, NoticeTime queued, std::int64_t id = 0);
  /// Takes the pace the outbox kept from an earlier run.
  void Restore(const ChannelPace& pace);
  ChannelPace Pace() const { return {failures_, retryAt_, lastSent_}; }
  /// The outbox ids of the rounds taken; the highest id queued (0 when none was).
  std::vector<std::int64_t> TakenIds() const;
  std::int64_t LastId() const { return lastId_; }
  bool Empty() const { return waiting_.empty(); }
  /// When the waiting rounds may go out as one message; nullopt when none waits or they
  /// are being sent.
  std::optional<NoticeTime> DueAt(const DeliveryRules& rules) const;
  /// The rounds to send as one message now: every one waiting, in order. They stay queued
  /// until Sent or Failed.
  std::vector<NoticeRound> Take();
  /// The rounds taken went out at time. Returns the failures in a row before.
  int Sent(NoticeTime time);
  /// The rounds taken could not be sent at time: they stay first in the queue, and the
  /// next try waits RetryWait(failures, firstRetry). Returns the failures in a row.
  int Failed(NoticeTime time, std::chrono::seconds firstRetry = kFirstRetryWait);
  bool Sending() const { return taken_ > 0; }

private:
  struct Waiting {
    NoticeRound round;
    NoticeTime queued;
    std::int64_t id;
  };
  std::deque<Waiting> waiting_;
  std::size_t taken_ = 0;
  std::int64_t lastId_ = 0;
  std::optional<NoticeTime> lastSent_;
  int failures_ = 0;
  std::optional<NoticeTime> retryAt_;
};
