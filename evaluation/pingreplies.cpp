#include "evaluation/pingreplies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace {

bool Contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

/// The time of a reply line in microseconds: "time=12ms" or "time<1ms"; nullopt when the
/// line gives none.
std::optional<std::int32_t> ReplyTimeUs(std::string_view line) {
  if (Contains(line, "time<1ms")) return kUnderOneMsUs;
  const std::size_t at = line.find("time=");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(at + 5);
  std::int32_t ms = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), ms);
  if (error != std::errc() || end == rest.data() || ms < 0 ||
      !std::string_view(end, static_cast<std::size_t>(rest.data() + rest.size() - end))
           .starts_with("ms")) {
    return std::nullopt;
  }
  if (ms > kPingWaitMs) return std::nullopt;  // later than ping waits: lost
  return ms * 1000;
}

}  // namespace

bool ReadRequestLine(std::string_view line, PingReplies& replies) {
  const bool request = line.starts_with("Reply from") || Contains(line, "timed out") ||
                       line.starts_with("Timeout") || line.starts_with("PING:") ||
                       Contains(line, "General failure");
  if (!request) return false;
  ++replies.sent;
  if (line.starts_with("Reply from") && Contains(line, "TTL=")) {
    if (const auto time = ReplyTimeUs(line)) replies.timesUs.push_back(*time);
  }
  return true;
}

std::optional<RoundTrip> RoundTripOf(std::vector<std::int32_t> timesUs) {
  if (timesUs.empty()) return std::nullopt;
  std::sort(timesUs.begin(), timesUs.end());
  const double sum = std::accumulate(timesUs.begin(), timesUs.end(), 0.0);
  return RoundTrip{timesUs.front(), timesUs[(timesUs.size() - 1) / 2],
                   sum / static_cast<double>(timesUs.size()), timesUs.back()};
}

std::string MillisecondsText(double microseconds) {
  if (microseconds < 1000) return "<1";
  return std::to_string(static_cast<long long>(std::llround(microseconds / 1000)));
}

std::string RepliesCountText(long long received, long long sent) {
  return std::to_string(received) + " of " + std::to_string(sent) +
         (sent == 1 ? " reply" : " replies");
}

std::string RepliesText(const PingReplies& replies) {
  std::string text = RepliesCountText(replies.Received(), replies.sent);
  if (const auto trip = RoundTripOf(replies.timesUs)) {
    text += ", " + MillisecondsText(trip->average) + " ms";
    if (trip->minimum != trip->maximum)
      text += " (" + MillisecondsText(trip->minimum) + "-" + MillisecondsText(trip->maximum) +
              " ms)";
  }
  return text;
}
