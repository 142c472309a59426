#include "model/valuetext.h"
#include "support/timezone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

struct TimeCase {
  const char* name;
  const char* zone;  ///< TZ
  long long millisecondsSinceEpoch;
  std::string iso8601;
  std::string clock;
  std::string unixSeconds;
};

class TimeTextTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextTest, WritesIso8601WithTheOffsetLocalTimeAndUnixSeconds) {
  const LocalTimeZone zone(GetParam().zone);
  const system_clock::time_point time(milliseconds(GetParam().millisecondsSinceEpoch));
  EXPECT_EQ(Iso8601Local(time), GetParam().iso8601);
  EXPECT_EQ(LocalClockTime(time), GetParam().clock);
  EXPECT_EQ(UnixSeconds(time), GetParam().unixSeconds);
}

constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTextTest,
    ::testing::Values(
        TimeCase{"Epoch", "UTC0", 0, "1970-01-01T00:00:00.000+00:00", "00:00:00", "0"},
        TimeCase{"SummerTime", kBerlin, 1714557600250, "2024-05-01T12:00:00.250+02:00",
                 "12:00:00", "1714557600.25"},
        TimeCase{"WinterTime", kBerlin, 1704067199999, "2024-01-01T00:59:59.999+01:00",
                 "00:59:59", "1704067199.999"},
        TimeCase{"HalfHourBehindUtc", "<-0330>3:30", 1709251199999,
                 "2024-02-29T20:29:59.999-03:30", "20:29:59", "1709251199.999"},
        TimeCase{"BeforeEpoch", "UTC0", -1, "1969-12-31T23:59:59.999+00:00", "23:59:59",
                 "-0.001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, IsShortestOrFixed) {
  EXPECT_EQ(Decimal(4.213), "4.213");
  EXPECT_EQ(Decimal(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(FixedDecimal(4.2126, 3), "4.213");
  EXPECT_EQ(FixedDecimal(1e308, 3).size(), 309u + 4u);  // the longest double still fits
}

}  // namespace
