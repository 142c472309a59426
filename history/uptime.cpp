#include "history/uptime.h"

#include <algorithm>

namespace {

/// [begin, end)
struct Stretch {
  HistoryTime begin;
  HistoryTime end;
};

// The times within [from, to) at which host was checked, merged, oldest first.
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
  std::sort(clipped.begin(), clipped.end(),
            [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
  std::vector<Stretch> merged;
  for (const Stretch& stretch : clipped) {
    if (!merged.empty() && stretch.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, stretch.end);
    } else {
      merged.push_back(stretch);
    }
  }
  return merged;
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
    if (n > 0) return TimelineStateOf(changes[n - 1].toState);
    return TimelineStateOf(changes.empty() ? host.memory.state : changes[0].fromState);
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

TimelineState TimelineStateOf(const std::string& state) {
  if (state == "alive") return TimelineState::Alive;
  if (state == "dead") return TimelineState::Dead;
  return TimelineState::Unknown;
}

const char* TimelineStateWord(TimelineState state) {
  switch (state) {
    case TimelineState::Alive: return "alive";
    case TimelineState::Dead: return "dead";
    case TimelineState::Unknown: return "unknown";
    case TimelineState::NotChecked: break;
  }
  return "no check";
}

std::optional<double> HostUptime::Ratio() const {
  if (checked.count() == 0) return std::nullopt;
  return static_cast<double>(alive.count()) / static_cast<double>(checked.count());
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
    if (interval.state == TimelineState::Alive) {
      uptime.alive += length;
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
