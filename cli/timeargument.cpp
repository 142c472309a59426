#include "cli/timeargument.h"

#include <cctype>
#include <ctime>

namespace {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

/// Reads text from the front, one piece at a time.
class Reader {
public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return text_.empty(); }

  /// Exactly count digits, as a number.
  std::optional<long long> Digits(std::size_t count) {
    if (text_.size() < count) return std::nullopt;
    long long value = 0;
    for (std::size_t n = 0; n < count; ++n) {
      if (!std::isdigit(static_cast<unsigned char>(text_[n]))) return std::nullopt;
      value = value * 10 + (text_[n] - '0');
    }
    text_.remove_prefix(count);
    return value;
  }

  /// One to nine digits, as a number; a longer run is refused rather than overflowing.
  std::optional<long long> Number() {
    std::size_t count = 0;
    while (count < text_.size() && std::isdigit(static_cast<unsigned char>(text_[count]))) {
      ++count;
    }
    if (count == 0 || count > 9) return std::nullopt;
    return Digits(count);
  }

  bool Skip(char c) {
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }

  std::optional<char> Next() {
    if (text_.empty()) return std::nullopt;
    const char c = text_.front();
    text_.remove_prefix(1);
    return c;
  }

  std::string_view Rest() const { return text_; }

private:
  std::string_view text_;
};

std::optional<TimePoint> RelativeTime(std::string_view text, TimePoint now) {
  Reader reader(text);
  const auto count = reader.Number();
  const auto unit = reader.Next();
  if (!count || !unit || !reader.AtEnd()) return std::nullopt;
  const long long seconds = *unit == 's'   ? 1
                            : *unit == 'm' ? 60
                            : *unit == 'h' ? 3600
                            : *unit == 'd' ? 86400
                            : *unit == 'w' ? 604800
                                           : 0;
  if (seconds == 0) return std::nullopt;
  return now - std::chrono::seconds{*count * seconds};
}

struct ClockTime {
  long long hour = 0;
  long long minute = 0;
  long long second = 0;
  Clock::duration fraction{};
};

// HH:MM[:SS[.fraction]]
std::optional<ClockTime> ReadClockTime(Reader& reader) {
  ClockTime time;
  const auto hour = reader.Digits(2);
  if (!hour || !reader.Skip(':')) return std::nullopt;
  const auto minute = reader.Digits(2);
  if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
  time.hour = *hour;
  time.minute = *minute;
  if (!reader.Skip(':')) return time;
  const auto second = reader.Digits(2);
  if (!second || *second > 59) return std::nullopt;
  time.second = *second;
  if (!reader.Skip('.') && !reader.Skip(',')) return time;
  std::chrono::nanoseconds fraction{};
  long long scale = 100000000;
  std::size_t digits = 0;
  while (const auto digit = reader.Digits(1)) {
    fraction += std::chrono::nanoseconds{*digit * scale};
    scale /= 10;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  time.fraction = std::chrono::duration_cast<Clock::duration>(fraction);
  return time;
}

// Z, ±HH, ±HHMM or ±HH:MM; none when the rest of the text is no offset.
std::optional<std::chrono::minutes> ReadOffset(Reader& reader) {
  if (reader.Skip('Z') || reader.Skip('z')) return std::chrono::minutes{0};
  const auto sign = reader.Next();
  if (sign != '+' && sign != '-') return std::nullopt;
  const auto hours = reader.Digits(2);
  if (!hours) return std::nullopt;
  long long minutes = 0;
  if (!reader.AtEnd()) {
    reader.Skip(':');
    const auto read = reader.Digits(2);
    if (!read) return std::nullopt;
    minutes = *read;
  }
  if (*hours > 23 || minutes > 59) return std::nullopt;
  return std::chrono::minutes{(*sign == '-' ? -1 : 1) * (*hours * 60 + minutes)};
}

std::optional<TimePoint> LocalTime(const std::chrono::year_month_day& date,
                                   const ClockTime& time) {
  std::tm fields{};
  fields.tm_year = static_cast<int>(date.year()) - 1900;
  fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  fields.tm_hour = static_cast<int>(time.hour);
  fields.tm_min = static_cast<int>(time.minute);
  fields.tm_sec = static_cast<int>(time.second);
  fields.tm_isdst = -1;  // whatever daylight saving time the zone has on that day
  const std::time_t t = std::mktime(&fields);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return Clock::from_time_t(t) + time.fraction;
}

std::optional<TimePoint> IsoTime(std::string_view text) {
  Reader reader(text);
  const auto year = reader.Digits(4);
  if (!year || !reader.Skip('-')) return std::nullopt;
  const auto month = reader.Digits(2);
  if (!month || !reader.Skip('-')) return std::nullopt;
  const auto day = reader.Digits(2);
  if (!day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*year)},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;
  ClockTime time;
  if (!reader.AtEnd()) {
    if (!reader.Skip('T') && !reader.Skip('t') && !reader.Skip(' ')) return std::nullopt;
    const auto read = ReadClockTime(reader);
    if (!read) return std::nullopt;
    time = *read;
  }
  if (reader.AtEnd()) return LocalTime(date, time);
  const auto offset = ReadOffset(reader);
  if (!offset || !reader.AtEnd()) return std::nullopt;
  const auto clock = std::chrono::hours{time.hour} + std::chrono::minutes{time.minute} +
                     std::chrono::seconds{time.second};
  return TimePoint(std::chrono::sys_days{date}) + clock + time.fraction - *offset;
}

}  // namespace

std::optional<TimePoint> ParseTimeArgument(std::string_view text, TimePoint now) {
  if (auto relative = RelativeTime(text, now)) return relative;
  return IsoTime(text);
}
