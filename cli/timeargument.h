#pragma once

#include <chrono>
#include <optional>
#include <string_view>

/// A time on the command line (--since): a moment, or a span before the time of use.
struct TimeArgument {
  std::optional<std::chrono::system_clock::time_point> moment;
  std::chrono::minutes before{0};  ///< without a moment: this long before now

  std::chrono::system_clock::time_point At(std::chrono::system_clock::time_point now) const {
    return moment.value_or(now - before);
  }
};

/// Reads a time in one of these forms, or gives nullopt:
///   N followed by m, h, d or w: that many minutes, hours, days or weeks before now
///     ("30m", "24h", "7d", "2w"; N a whole number up to 99999);
///   an ISO 8601 date, local midnight: "2024-05-01";
///   an ISO 8601 date and time, local unless an offset follows: "2024-05-01T08:30",
///     "2024-05-01 08:30:15", "2024-05-01T08:30Z", "2024-05-01T08:30+02:00" (or +0200,
///     +02); seconds may have a fraction, as the reports write times
///     ("2024-05-01T08:30:15.250+02:00").
std::optional<TimeArgument> ParseTimeArgument(std::string_view text);
