#pragma once

#include <QDateTime>

#include <chrono>

/// A moment as the window's local date and time (the zone the system gives).
inline QDateTime LocalQDateTime(std::chrono::system_clock::time_point time) {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}
