#include "cli/valuetext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

struct TimeCase {
  const char* name;
  long long millisecondsSinceEpoch;
  std::string rfc3339;
  std::string unixSeconds;
};

class TimeTextTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextTest, WritesRfc3339AndUnixSeconds) {
  const system_clock::time_point time(milliseconds(GetParam().millisecondsSinceEpoch));
  EXPECT_EQ(Rfc3339Utc(time), GetParam().rfc3339);
  EXPECT_EQ(UnixSeconds(time), GetParam().unixSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTextTest,
    ::testing::Values(
        TimeCase{"Epoch", 0, "1970-01-01T00:00:00.000Z", "0"},
        TimeCase{"Milliseconds", 1714557600250, "2024-05-01T10:00:00.250Z", "1714557600.25"},
        TimeCase{"LeapDay", 1709251199999, "2024-02-29T23:59:59.999Z", "1709251199.999"},
        TimeCase{"BeforeEpoch", -1, "1969-12-31T23:59:59.999Z", "-0.001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, IsShortestOrFixed) {
  EXPECT_EQ(Decimal(4.213), "4.213");
  EXPECT_EQ(Decimal(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(FixedDecimal(4.2126, 3), "4.213");
  EXPECT_EQ(FixedDecimal(1e308, 3).size(), 309u + 4u);  // the longest double still fits
}

}  // namespace
