#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

/// A time on the command line (--since): a moment, or a span before the time of use.
struct TimeArgument {
  std::optional<std::chrono::system_clock::time_point> moment;
  std::chrono::minutes before{0};  ///< without a moment: this long before now

  std::chrono::system_clock::time_point At(std::chrono::system_clock::time_point now) const {
    return moment.value_or(now - before);
  }
};

/// What a time argument came to: the time, or nothing with the reason (empty when the text
/// is no time in any form).
struct TimeArgumentReading {
  std::optional<TimeArgument> time;
  std::string refused;  ///< "is before 1970-01-01, ...": a time that cannot be held
};

/// The times a time argument may name, [kEarliestTime, kLatestTime): from 1970 on (no
/// check is older) and before 2262 (the program's clock holds no later time), so that any
/// two of them are a stretch it can hold too.
inline constexpr std::chrono::sys_days kEarliestTime{std::chrono::year{1970} / 1 / 1};
inline constexpr std::chrono::sys_days kLatestTime{std::chrono::year{2262} / 1 / 1};

/// Reads a time in one of these forms:
///   N followed by m, h, d or w: that many minutes, hours, days or weeks before now
///     ("30m", "24h", "7d", "2w"; N a whole number up to 99999);
///   an ISO 8601 date, local midnight: "2024-05-01";
///   an ISO 8601 date and time, local unless an offset follows: "2024-05-01T08:30",
///     "2024-05-01 08:30:15", "2024-05-01T08:30Z", "2024-05-01T08:30+02:00" (or +0200,
///     +02); seconds may have a fraction, as the reports write times
///     ("2024-05-01T08:30:15.250+02:00").
/// A time outside [kEarliestTime, kLatestTime), or a span reaching back before it from
/// now, is refused with the reason.
TimeArgumentReading ParseTimeArgument(
    std::string_view text,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
