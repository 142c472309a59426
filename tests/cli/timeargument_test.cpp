#include "cli/timeargument.h"
#include "support/timezone.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// The times are read in central European time: +01:00 in winter, +02:00 in summer.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";
const system_clock::time_point kNow = sys_days{2024y / 6 / 15} + 12h;

system_clock::time_point Utc(year_month_day date, system_clock::duration time) {
  return sys_days{date} + time;
}

TEST(ParseTimeArgument, ReadsTimesAgoAndIsoDatesAndTimes) {
  const LocalTimeZone zone(kZone);
  const struct {
    const char* text;
    system_clock::time_point expected;
  } cases[] = {
      {"90s", kNow - 90s},
      {"30m", kNow - 30min},
      {"24h", kNow - 24h},
      {"7d", kNow - days{7}},
      {"2w", kNow - days{14}},
      {"0m", kNow},
      // Local midnight in summer time; a winter afternoon.
      {"2024-05-01", Utc(2024y / 4 / 30, 22h)},
      {"2024-01-15T14:30", Utc(2024y / 1 / 15, 13h + 30min)},
      {"2024-05-01 14:30:15", Utc(2024y / 5 / 1, 12h + 30min + 15s)},
      {"2024-05-01t14:30:15,5", Utc(2024y / 5 / 1, 12h + 30min + 15s + 500ms)},
      {"2024-05-01T14:30:15.25Z", Utc(2024y / 5 / 1, 14h + 30min + 15s + 250ms)},
      {"2024-05-01T14:30+05:30", Utc(2024y / 5 / 1, 9h)},
      {"2024-05-01T14:30-0500", Utc(2024y / 5 / 1, 19h + 30min)},
      {"2024-05-01T14:30-05", Utc(2024y / 5 / 1, 19h + 30min)},
      {"2024-02-29T00:00Z", Utc(2024y / 2 / 29, 0h)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTimeArgument(c.text, kNow), c.expected) << c.text;
  }
}

TEST(ParseTimeArgument, RefusesWhatIsNoTime) {
  const LocalTimeZone zone(kZone);
  for (const char* text :
       {"", "m", "30", "30x", "-5m", "+5m", "30 m", "1234567890d", "yesterday", "2024-13-01",
        "2023-02-29", "2024-04-31", "2024-5-1", "20240501", "2024-05-01T24:00",
        "2024-05-01T14:60", "2024-05-01T14", "2024-05-01T14:30:60", "2024-05-01T14:30:15.",
        "2024-05-01Z", "2024-05-01T14:30+5", "2024-05-01T14:30+05:3", "2024-05-01T14:30+24:00",
        "2024-05-01T14:30Z ", "2024-05-01T14:30 "}) {
    EXPECT_FALSE(ParseTimeArgument(text, kNow).has_value()) << '"' << text << '"';
  }
}

}  // namespace
