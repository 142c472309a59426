#pragma once

#include "history/historyrecords.h"

#include <chrono>
#include <cstdint>
#include <optional>

// The file keeps times as milliseconds since 1970 UTC.

inline std::int64_t Millis(HistoryTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

inline std::optional<std::int64_t> Millis(const std::optional<HistoryTime>& time) {
  if (!time) return std::nullopt;
  return Millis(*time);
}

inline HistoryTime TimeOf(std::int64_t millis) {
  return HistoryTime(std::chrono::duration_cast<HistoryTime::duration>(std::chrono::milliseconds(millis)));
}

inline std::optional<HistoryTime> TimeOf(const std::optional<std::int64_t>& millis) {
  if (!millis) return std::nullopt;
  return TimeOf(*millis);
}
