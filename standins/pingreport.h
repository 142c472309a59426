#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

/// The outcome of one echo request.
struct PingResult {
  enum class Kind {
    Reply,           // echo reply
    Unreachable,     // another station reported the destination unreachable
    TtlExpired,      // another station reported the time to live exceeded
    TimedOut,        // no answer in time
    TransmitFailed,  // the request could not be sent
  };
  Kind kind = Kind::TimedOut;
  std::uint32_t from = 0;           // Reply, Unreachable, TtlExpired: the answering station
  std::uint32_t roundTripUs = 0;    // Reply: round-trip time in microseconds
  int ttl = 0;                      // Reply
  std::size_t bytes = 0;            // Reply: data bytes received
  bool netUnreachable = false;      // Unreachable: network rather than host
};

/// The lines ping.exe prints, each ending in CR LF, in the Windows tool's wording.
std::string PingingText(std::uint32_t target, std::size_t payloadSize);
std::string ResultLine(const PingResult& result);
std::string StatisticsText(std::uint32_t target, const std::vector<PingResult>& results);
std::string UnknownHostText(std::string_view text);

/// 0 when at least one echo reply came back, else 1.
int PingExitCode(const std::vector<PingResult>& results);

/// Turns the output of the system's ping (iputils, run with -n) into results, request by
/// request and in order. Requests are numbered from 1 to count; a request with no line
/// of its own counts as timed out once a later one is settled or the run ends.
class IputilsPingTranslator {
 public:
  explicit IputilsPingTranslator(int count) : count_(count) {}

  /// Takes one line of output (standard output or error, line end removed) and returns
  /// the results it settles, in order.
  std::vector<PingResult> Feed(std::string_view line);

  /// The system ping has ended: every request not yet reported timed out.
  std::vector<PingResult> Finish();

 private:
  std::vector<PingResult> Settle(int seq, const PingResult& result);
  // Reports every request not yet reported, as `missing` unless a result is pending.
  std::vector<PingResult> SettleRest(const PingResult& missing);

  int count_;
  int nextToReport_ = 1;
  std::map<int, PingResult> pending_;
};

}  // namespace standin
