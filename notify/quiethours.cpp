#include "notify/quiethours.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

std::optional<int> MinuteOfDay(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
    return std::nullopt;
  int hour = 0;
  int minute = 0;
  const auto [hourEnd, hourError] = std::from_chars(text.data(), text.data() + colon, hour);
  const auto [minuteEnd, minuteError] =
      std::from_chars(text.data() + colon + 1, text.data() + text.size(), minute);
  if (hourError != std::errc() || minuteError != std::errc() || hourEnd != text.data() + colon ||
      minuteEnd != text.data() + text.size() || hour > 23 || minute > 59)
    return std::nullopt;
  return hour * 60 + minute;
}

std::tm LocalFields(NoticeTime time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm fields{};
  localtime_r(&t, &fields);
  return fields;
}

std::string Clock(int minuteOfDay) {
  char text[32];  // room for any int, though the minutes of a day need five
  std::snprintf(text, sizeof text, "%02d:%02d", minuteOfDay / 60, minuteOfDay % 60);
  return text;
}

}  // namespace

std::optional<QuietHours> ParseQuietHours(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = MinuteOfDay(text.substr(0, dash));
  const auto end = MinuteOfDay(text.substr(dash + 1));
  if (!start || !end || *start == *end) return std::nullopt;
  return QuietHours{*start, *end};
}

std::string QuietHoursText(const QuietHours& quiet) {
  return Clock(quiet.startMinute) + "-" + Clock(quiet.endMinute);
}

bool IsQuiet(const QuietHours& quiet, NoticeTime time) {
  const std::tm fields = LocalFields(time);
  const int minute = fields.tm_hour * 60 + fields.tm_min;
  if (quiet.startMinute < quiet.endMinute)
    return minute >= quiet.startMinute && minute < quiet.endMinute;
  return minute >= quiet.startMinute || minute < quiet.endMinute;
}

NoticeTime QuietEnd(const QuietHours& quiet, NoticeTime time) {
  // The end minute of this local day, else of the next; mktime settles a clock change.
  for (int day = 0; day < 3; ++day) {
    std::tm fields = LocalFields(time);
    fields.tm_mday += day;
    fields.tm_hour = quiet.endMinute / 60;
    fields.tm_min = quiet.endMinute % 60;
    fields.tm_sec = 0;
    fields.tm_isdst = -1;
    const NoticeTime end = std::chrono::system_clock::from_time_t(std::mktime(&fields));
    if (end > time) return end;
  }
  return time + std::chrono::hours(24);
}
