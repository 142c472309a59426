#pragma once

#include <QDateTime>

#include <chrono>
#include <vector>

/// A moment as the window's local date and time (the zone the system gives).
inline QDateTime LocalQDateTime(std::chrono::system_clock::time_point time) {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

/// A local date and time as a moment.
inline std::chrono::system_clock::time_point MomentOf(const QDateTime& local) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::milliseconds(local.toMSecsSinceEpoch())));
}

/// The local midnights within (from, to), oldest first.
inline std::vector<std::chrono::system_clock::time_point> LocalMidnights(
    std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
  std::vector<std::chrono::system_clock::time_point> midnights;
  if (to <= from) return midnights;
  for (QDate day = LocalQDateTime(from).date().addDays(1);; day = day.addDays(1)) {
    const auto midnight = MomentOf(QDateTime(day, QTime(0, 0)));
    if (midnight >= to) break;
    midnights.push_back(midnight);
  }
  return midnights;
}
