#include "history/uptime.h"

#include <algorithm>

namespace {

using Stretch = TimeStretch;

// stretches less the times of holes (both in any order), oldest first.
std::vector<Stretch> Without(std::vector<Stretch> stretches, std::vector<Stretch> holes) {
  const auto byBegin = [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; };
  std::sort(holes.begin(), holes.end(), byBegin);
  std::vector<Stretch> left;
  for (Stretch stretch : stretches) {
    for (const Stretch& hole : holes) {
      if (hole.end <= stretch.begin || hole.begin >= stretch.end) continue;
      if (hole.begin > stretch.begin) left.push_back({stretch.begin, hole.begin});
      stretch.begin = hole.end;
      if (stretch.begin >= stretch.end) break;
    }
    if (stretch.begin < stretch.end) left.push_back(stretch);
  }
  return left;
}

// The times within [from, to) at which host was checked, merged, oldest first: its
// network's checked spans from its first check on, until it was no longer listed, less
// the stretches in which its file did not list it.
std::vector<Stretch> CheckedStretches(const HostHistory& host,
                                      const std::vector<CheckedSpan>& spans, HistoryTime from,
                                      HistoryTime to) {
  const HistoryTime begin = std::max(from, host.memory.firstSeen);
  const HistoryTime end = host.listedUntil ? std::min(to, *host.listedUntil) : to;
  std::vector<Stretch> clipped;
  for (const CheckedSpan& span : spans) {
    const HistoryTime b = std::max(begin, span.started);
    const HistoryTime e = std::min(end, span.ended);
    if (b < e) clipped.push_back({b, e});
  }
  return Without(JoinedStretches(std::move(clipped)), host.unlisted);
}

/// Appends intervals, joining one to its predecessor when their states agree.
class IntervalList {
public:
  void Add(HistoryTime begin, HistoryTime end, TimelineState state) {
    if (begin >= end) return;
    if (!intervals_.empty() && intervals_.back().state == state && intervals_.back().end == begin) {
      intervals_.back().end = end;
    } else {
      intervals_.push_back({begin, end, state});
    }
  }

  std::vector<StateInterval> Take() { return std::move(intervals_); }

private:
  std::vector<StateInterval> intervals_;
};

// The intervals of [from, to): the states of host's changes within its checked stretches.
std::vector<StateInterval> Intervals(const HostHistory& host,
                                     const std::vector<Stretch>& checked, HistoryTime from,
                                     HistoryTime to) {
  const std::vector<LoggedChange>& changes = host.changes;
  // The state before changes[n].
  auto stateBefore = [&](std::size_t n) {
    if (n > 0) return TimelineStateOf(changes[n - 1].toState, changes[n - 1].isPresent);
    if (!changes.empty()) return TimelineStateOf(changes[0].fromState, changes[0].wasPresent);
    return TimelineStateOf(host.memory.state, host.memory.missedChecks == 0);
  };
  IntervalList intervals;
  HistoryTime cursor = from;
  std::size_t next = 0;  // the first change after cursor
  for (const Stretch& stretch : checked) {
    intervals.Add(cursor, stretch.begin, TimelineState::NotChecked);
    cursor = stretch.begin;
    while (next < changes.size() && changes[next].at <= cursor) ++next;
    for (; next < changes.size() && changes[next].at < stretch.end; ++next) {
      intervals.Add(cursor, changes[next].at, stateBefore(next));
      cursor = changes[next].at;
    }
    intervals.Add(cursor, stretch.end, stateBefore(next));
    cursor = stretch.end;
  }
  intervals.Add(cursor, to, TimelineState::NotChecked);
  return intervals.Take();
}

}  // namespace

std::vector<TimeStretch> JoinedStretches(std::vector<TimeStretch> stretches) {
  std::erase_if(stretches, [](const TimeStretch& s) { return s.end <= s.begin; });
  std::sort(stretches.begin(), stretches.end(),
            [](const TimeStretch& a, const TimeStretch& b) { return a.begin < b.begin; });
  std::vector<TimeStretch> joined;
  for (const TimeStretch& stretch : stretches) {
    if (!joined.empty() && stretch.begin <= joined.back().end) {
      joined.back().end = std::max(joined.back().end, stretch.end);
    } else {
      joined.push_back(stretch);
    }
  }
  return joined;
}

TimelineState TimelineStateOf(const std::string& state, bool present) {
  if (state == "alive") return TimelineState::Alive;
  if (present) return TimelineState::Present;
  if (state == "dead") return TimelineState::Dead;
  return TimelineState::Unknown;
}

bool IsUp(TimelineState state) {
  return state == TimelineState::Alive || state == TimelineState::Present;
}

const char* TimelineStateWord(TimelineState state) {
  switch (state) {
    case TimelineState::Alive: return "alive";
    case TimelineState::Present: return "present (no ping)";
    case TimelineState::Dead: return "dead";
    case TimelineState::Unknown: return "unknown";
    case TimelineState::NotChecked: break;
  }
  return "no check";
}

std::optional<double> HostUptime::Ratio() const {
  if (checked.count() == 0) return std::nullopt;
  return static_cast<double>(up.count()) / static_cast<double>(checked.count());
}

HostUptime UptimeOver(const HostHistory& host, const std::vector<CheckedSpan>& spans,
                      HistoryTime from, HistoryTime to) {
  HostUptime uptime;
  uptime.intervals = Intervals(host, CheckedStretches(host, spans, from, to), from, to);
  bool inOutage = false;
  HistoryTime::duration outage{};
  for (const StateInterval& interval : uptime.intervals) {
    if (interval.state == TimelineState::NotChecked) continue;
    const auto length = interval.end - interval.begin;
    uptime.checked += length;
    if (IsUp(interval.state)) {
      uptime.up += length;
      inOutage = false;
      continue;
    }
    if (!inOutage) {
      inOutage = true;
      outage = {};
      ++uptime.outages;
    }
    outage += length;
    uptime.longestOutage = std::max(uptime.longestOutage, outage);
  }
  return uptime;
}
