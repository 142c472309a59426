#include "model/valuetext.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

struct LocalTime {
  std::tm fields{};
  int millisecond = 0;  // 0 to 999
};

LocalTime LocalTimeOf(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto second = floor<seconds>(time);
  const std::time_t t = system_clock::to_time_t(second);
  LocalTime local;
  if (localtime_r(&t, &local.fields) == nullptr) throw std::runtime_error("time out of range");
  local.millisecond = static_cast<int>(floor<milliseconds>(time - second).count());
  return local;
}

}  // namespace

std::string Iso8601Local(std::chrono::system_clock::time_point time) {
  const LocalTime local = LocalTimeOf(time);
  const std::tm& tm = local.fields;
  const long offsetMinutes = std::labs(tm.tm_gmtoff) / 60;
  char text[128];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                local.millisecond, tm.tm_gmtoff < 0 ? '-' : '+', offsetMinutes / 60,
                offsetMinutes % 60);
  return text;
}

std::string LocalClockTime(std::chrono::system_clock::time_point time) {
  const std::tm tm = LocalTimeOf(time).fields;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string LocalDateTime(std::chrono::system_clock::time_point time) {
  std::string text = Iso8601Local(time).substr(0, 19);
  text[10] = ' ';
  return text;
}

std::string LocalTimeBeside(std::chrono::system_clock::time_point time,
                            std::chrono::system_clock::time_point reference) {
  const std::string dateTime = LocalDateTime(time);
  return dateTime.substr(0, 10) == LocalDateTime(reference).substr(0, 10) ? dateTime.substr(11)
                                                                           : dateTime;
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
