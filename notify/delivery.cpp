#include "notify/delivery.h"

#include <algorithm>
#include <utility>

std::chrono::seconds RetryWait(int failures, std::chrono::seconds first) {
  constexpr std::chrono::seconds kLongest{3600};
  if (failures <= 1) return std::min(first, kLongest);
  // Doubling past twelve failures would pass an hour from any first wait.
  return std::min(first * (1 << std::min(failures - 1, 12)), kLongest);
}

void ChannelQueue::Add(NoticeRound round, NoticeTime queued, std::int64_t id) {
  waiting_.push_back({std::move(round), queued, id});
  lastId_ = std::max(lastId_, id);
}

void ChannelQueue::Restore(const ChannelPace& pace) {
  failures_ = pace.failures;
  retryAt_ = pace.retryAt;
  lastSent_ = pace.lastSent;
}

std::vector<std::int64_t> ChannelQueue::TakenIds() const {
  std::vector<std::int64_t> ids;
  for (std::size_t n = 0; n < taken_; ++n) {
    if (waiting_[n].id != 0) ids.push_back(waiting_[n].id);
  }
  return ids;
}

std::optional<NoticeTime> ChannelQueue::DueAt(const DeliveryRules& rules) const {
  if (waiting_.empty() || taken_ > 0) return std::nullopt;
  NoticeTime due = waiting_.front().queued;
  if (rules.gather) due += rules.gathering;
  if (lastSent_) due = std::max(due, *lastSent_ + std::chrono::duration_cast<NoticeTime::duration>(rules.spacing));
  if (retryAt_) due = std::max(due, *retryAt_);
  if (rules.pausedUntil) due = std::max(due, *rules.pausedUntil);
  if (rules.quietHours && IsQuiet(*rules.quietHours, due)) due = QuietEnd(*rules.quietHours, due);
  return due;
}

std::vector<NoticeRound> ChannelQueue::Take() {
  std::vector<NoticeRound> rounds;
  for (const Waiting& waiting : waiting_) rounds.push_back(waiting.round);
  taken_ = waiting_.size();
  return rounds;
}

int ChannelQueue::Sent(NoticeTime time) {
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(taken_));
  taken_ = 0;
  lastSent_ = time;
  retryAt_.reset();
  return std::exchange(failures_, 0);
}

int ChannelQueue::Failed(NoticeTime time, std::chrono::seconds firstRetry) {
  taken_ = 0;
  ++failures_;
  retryAt_ = time + RetryWait(failures_, firstRetry);
  return failures_;
}
