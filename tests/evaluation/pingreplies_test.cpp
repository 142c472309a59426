#include "evaluation/pingreplies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PingReplies Read(const std::vector<std::string>& lines) {
  PingReplies replies;
  for (const std::string& line : lines) ReadRequestLine(line, replies);
  return replies;
}

struct LinesCase {
  const char* label;
  std::vector<std::string> lines;
  int sent;
  std::vector<std::int32_t> timesUs;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class RequestLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(RequestLinesTest, CountsRequestsAndKeepsEachReplysTime) {
  const LinesCase& c = GetParam();
  const PingReplies replies = Read(c.lines);
  EXPECT_EQ(replies.sent, c.sent);
  EXPECT_EQ(replies.timesUs, c.timesUs);
}

const std::string kUnreachable = "Reply from 10.0.0.254: Destination host unreachable.";

INSTANTIATE_TEST_SUITE_P(
    Lines, RequestLinesTest,
    testing::Values(
        LinesCase{"times as ping prints them",
                  {"Reply from 10.0.0.2: bytes=32 time=1ms TTL=64",
                   "Reply from 10.0.0.2: bytes=32 time=305ms TTL=64",
                   "Reply from 10.0.0.2: bytes=32 time<1ms TTL=64",
                   "Reply from 10.0.0.2: bytes=32 time=2ms TTL=128"},
                  4,
                  {1000, 305000, kUnderOneMsUs, 2000}},
        LinesCase{"timeouts and failures are lost requests",
                  {"Request timed out.", "Reply from 10.0.0.2: bytes=32 time=3ms TTL=64",
                   "PING: transmit failed. General failure.", "Timeout"},
                  4,
                  {3000}},
        // Windows counts a router's report as received; it is no reply of the host.
        LinesCase{"unreachable reports are losses",
                  {kUnreachable, kUnreachable, kUnreachable, kUnreachable},
                  4,
                  {}},
        LinesCase{"a reply later than ping waits is lost",
                  {"Reply from 10.0.0.2: bytes=32 time=4001ms TTL=64",
                   "Reply from 10.0.0.2: bytes=32 time=4000ms TTL=64"},
                  2,
                  {4000000}},
        LinesCase{"a reply without a readable time is lost",
                  {"Reply from 10.0.0.2: bytes=32 time=ms TTL=64",
                   "Reply from 10.0.0.2: bytes=32 time=-3ms TTL=64",
                   "Reply from 10.0.0.2: bytes=32 TTL=64"},
                  3,
                  {}},
        LinesCase{"statistics and blank lines are no requests",
                  {"", "Ping statistics for 10.0.0.2:",
                   "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),",
                   "    Minimum = 0ms, Maximum = 1ms, Average = 0ms"},
                  0,
                  {}}));

TEST(RoundTripTest, FiguresOfTheTimes) {
  EXPECT_FALSE(RoundTripOf({}).has_value());
  const RoundTrip odd = *RoundTripOf({5000, 1000, 3000});
  EXPECT_EQ(odd.minimum, 1000);
  EXPECT_EQ(odd.median, 3000);
  EXPECT_DOUBLE_EQ(odd.average, 3000);
  EXPECT_EQ(odd.maximum, 5000);
  // An even count takes the lower middle time: one that was measured.
  EXPECT_EQ(RoundTripOf({4000, 1000, 2000, 9000})->median, 2000);
}

TEST(RoundTripTest, TextsAsTheWindowShowsThem) {
  EXPECT_EQ(RepliesText({4, {1000, 1000, 5000}}), "3 of 4 replies, 2 ms (1-5 ms)");
  EXPECT_EQ(RepliesText({4, {}}), "0 of 4 replies");
  EXPECT_EQ(RepliesText({1, {kUnderOneMsUs}}), "1 of 1 reply, <1 ms");
  EXPECT_EQ(RepliesText({4, {kUnderOneMsUs, 2000}}), "2 of 4 replies, 1 ms (<1-2 ms)");
  EXPECT_DOUBLE_EQ((PingReplies{4, {1000}}).LossRatio(), 0.75);
  EXPECT_DOUBLE_EQ(PingReplies{}.LossRatio(), 0.0);
}

}  // namespace
