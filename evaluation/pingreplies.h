#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How long ping waits for each reply; a reply said to have taken longer is lost.
inline constexpr std::int32_t kPingWaitMs = 4000;

/// The round-trip time that a "time<1ms" reply counts as: under a millisecond, so half
/// of one, never zero.
inline constexpr std::int32_t kUnderOneMsUs = 500;

/// The requests of one ping run and their replies: every request line ping printed
/// ("Reply from ...", "Request timed out.", a router's "Destination host unreachable.",
/// "PING: transmit failed.") counts as sent; a reply is a "Reply from" line with a time
/// and a TTL, within ping's wait. Times are kept in microseconds; ping prints whole
/// milliseconds.
struct PingReplies {
  int sent = 0;
  std::vector<std::int32_t> timesUs{};  ///< one per reply, in the order they came

  int Received() const { return static_cast<int>(timesUs.size()); }
  int Lost() const { return sent - Received(); }
  /// Lost / sent; 0 when nothing was sent.
  double LossRatio() const { return sent > 0 ? static_cast<double>(Lost()) / sent : 0.0; }

  bool operator==(const PingReplies&) const = default;
};

/// The loss at or above which a host that answers is unsteady, unless the user sets
/// another.
inline constexpr double kDefaultUnsteadyLoss = 0.5;

/// Answers ping (at least one reply) but loses at least threshold (0 to 1) of the
/// requests; a host that never answers never is.
inline bool LosesAtOrAbove(const PingReplies& replies, double threshold) {
  return replies.Received() > 0 && replies.LossRatio() >= threshold;
}

/// The figures of a set of round-trip times, in microseconds.
struct RoundTrip {
  std::int32_t minimum = 0;
  std::int32_t median = 0;
  double average = 0;
  std::int32_t maximum = 0;
};

/// The figures of the times; nullopt when there are none. The median of an even count
/// is the lower middle one, a time that was measured.
std::optional<RoundTrip> RoundTripOf(std::vector<std::int32_t> timesUs);

/// Reads one request line of a ping run into replies: a reply's time, or a loss.
/// Returns false for a line that is no request's line (the statistics, a blank line).
bool ReadRequestLine(std::string_view line, PingReplies& replies);

/// A time in milliseconds as the window and the table show it: "<1" under a
/// millisecond, whole milliseconds above (rounded).
std::string MillisecondsText(double microseconds);

/// "3 of 4 replies", "1 of 1 reply": received of sent.
std::string RepliesCountText(long long received, long long sent);

/// "3 of 4 replies, 2 ms (1-5 ms)": the replies, their average time and the spread;
/// "0 of 4 replies" when none came back.
std::string RepliesText(const PingReplies& replies);
