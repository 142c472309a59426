#include "cli/valuetext.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace {

template <typename... Format>
std::string ToChars(double value, Format... format) {
  // The longest fixed form of a double has 309 digits before the point.
  char buffer[512];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  if (error != std::errc()) throw std::length_error("number too long to write");
  return std::string(buffer, end);
}

}  // namespace

std::string Rfc3339Utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<milliseconds>(time - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string UnixSeconds(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Whole milliseconds are exact in a double; the division rounds to the nearest double,
  // whose shortest form is the intended decimal.
  return Decimal(static_cast<double>(floor<milliseconds>(time).time_since_epoch().count()) /
                 1000.0);
}

std::string Decimal(double value) { return ToChars(value); }

std::string FixedDecimal(double value, int places) {
  return ToChars(value, std::chars_format::fixed, places);
}
