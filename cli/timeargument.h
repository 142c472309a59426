#pragma once

#include <chrono>
#include <optional>
#include <string_view>

/// A moment given on the command line (--since, --until):
///  - a time before now: a whole number and a unit, s, m, h, d or w ("30m", "24h", "7d");
///  - ISO 8601: a date ("2024-05-01", its local midnight) or a date and time
///    ("2024-05-01T14:30", "2024-05-01 14:30:15", seconds may have a fraction), local
///    unless it ends in Z or an offset ("+02:00", "+0200", "-05").
/// None when text is neither, or names no valid date or time.
std::optional<std::chrono::system_clock::time_point> ParseTimeArgument(
    std::string_view text, std::chrono::system_clock::time_point now);
