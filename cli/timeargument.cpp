#include "cli/timeargument.h"

#include <cctype>
#include <ctime>

namespace {

using std::chrono::system_clock;

/// Reads the text from left to right.
class Reader {
public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

  /// Exactly digits decimal digits into value; false (value untouched) when they are not
  /// there.
  bool Digits(std::size_t digits, int& value) {
    if (text_.size() - at_ < digits) return false;
    int read = 0;
    for (std::size_t n = 0; n < digits; ++n) {
      const char c = text_[at_ + n];
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      read = read * 10 + (c - '0');
    }
    at_ += digits;
    value = read;
    return true;
  }

  /// Decimal digits after a point, as a fraction of a second (at most nine); none: 0.
  bool Fraction(std::chrono::nanoseconds& value) {
    std::size_t digits = 0;
    long long read = 0;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())) && digits < 9) {
      read = read * 10 + (text_[at_++] - '0');
      ++digits;
    }
    if (digits == 0 || (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())))) return false;
    for (; digits < 9; ++digits) read *= 10;
    value = std::chrono::nanoseconds(read);
    return true;
  }

  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++at_;
    return true;
  }

private:
  std::string_view text_;
  std::size_t at_ = 0;
};

const std::string kBefore = "is before 1970-01-01, the earliest time Lanterix holds";
const std::string kAfter = "is after 2261-12-31, the latest time Lanterix holds";

// Whole seconds, which hold any year of four digits; only a time within the range is made
// a time point of the clock (whose nanoseconds reach from 1677 to 2262).
TimeArgumentReading Within(std::chrono::sys_seconds whole, std::chrono::nanoseconds fraction) {
  if (whole < kEarliestTime) return {std::nullopt, kBefore};
  if (whole >= kLatestTime) return {std::nullopt, kAfter};
  return {TimeArgument{std::chrono::time_point_cast<system_clock::duration>(whole) +
                           std::chrono::duration_cast<system_clock::duration>(fraction),
                       {}},
          {}};
}

std::optional<TimeArgument> SpanBeforeNow(std::string_view text) {
  if (text.size() < 2 || text.size() > 6) return std::nullopt;
  std::chrono::minutes unit;
  switch (text.back()) {
    case 'm': unit = std::chrono::minutes(1); break;
    case 'h': unit = std::chrono::hours(1); break;
    case 'd': unit = std::chrono::days(1); break;
    case 'w': unit = std::chrono::weeks(1); break;
    default: return std::nullopt;
  }
  Reader number(text.substr(0, text.size() - 1));
  int count = 0;
  if (!number.Digits(text.size() - 1, count)) return std::nullopt;
  return TimeArgument{std::nullopt, count * unit};
}

/// "Z", "+02:00", "+0200" or "+02": the offset from UTC.
std::optional<std::chrono::minutes> UtcOffset(Reader& reader) {
  if (reader.Take('Z')) return std::chrono::minutes(0);
  const int sign = reader.Take('+') ? 1 : reader.Take('-') ? -1 : 0;
  int hours = 0;
  int minutes = 0;
  if (sign == 0 || !reader.Digits(2, hours) || hours > 23) return std::nullopt;
  if (!reader.AtEnd()) {
    reader.Take(':');
    if (!reader.Digits(2, minutes) || minutes > 59) return std::nullopt;
  }
  return sign * std::chrono::minutes(hours * 60 + minutes);
}

TimeArgumentReading Moment(std::string_view text) {
  Reader reader(text);
  int year = 0;
  int month = 0;
  int day = 0;
  if (!reader.Digits(4, year) || !reader.Take('-') || !reader.Digits(2, month) ||
      !reader.Take('-') || !reader.Digits(2, day))
    return {};
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return {};
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::chrono::nanoseconds fraction{0};
  if (!reader.AtEnd()) {
    if (!reader.Take('T') && !reader.Take(' ')) return {};
    if (!reader.Digits(2, hour) || !reader.Take(':') || !reader.Digits(2, minute) || hour > 23 ||
        minute > 59)
      return {};
    if (reader.Take(':')) {
      if (!reader.Digits(2, second) || second > 59) return {};
      if (reader.Take('.') && !reader.Fraction(fraction)) return {};
    }
  }
  const auto timeOfDay =
      std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
  if (!reader.AtEnd()) {
    const std::optional<std::chrono::minutes> offset = UtcOffset(reader);
    if (!offset || !reader.AtEnd()) return {};
    return Within(std::chrono::sys_days(date) + timeOfDay - *offset, fraction);
  }
  // Local time, with the zone's daylight saving time as it was on that day.
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  const std::time_t local = std::mktime(&fields);
  // -1 is also 1969-12-31 23:59:59 UTC, which is refused all the same.
  if (local == static_cast<std::time_t>(-1)) return {std::nullopt, kBefore};
  return Within(std::chrono::sys_seconds(std::chrono::seconds(local)), fraction);
}

}  // namespace

TimeArgumentReading ParseTimeArgument(std::string_view text, system_clock::time_point now) {
  if (const std::optional<TimeArgument> span = SpanBeforeNow(text)) {
    // In minutes: a span of centuries overflows the clock's nanoseconds.
    if (std::chrono::floor<std::chrono::minutes>(now - kEarliestTime) < span->before) {
      return {std::nullopt, "reaches back before 1970-01-01, the earliest time Lanterix holds"};
    }
    return {span, {}};
  }
  return Moment(text);
}
