#pragma once

#include "evaluation/pingreplies.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The DNS name of an address the reverse lookup found no name for, as the grid shows it.
inline constexpr std::string_view kNoDnsName = "-unknown-";

/// What a finished check found out about one host. A field is empty (nullopt) when the
/// evaluation gave it no value: the grid then keeps what its cell held before.
struct HostResult {
  std::optional<std::string> state;       ///< "alive", "dead" or "unknown"
  std::optional<std::string> macAddress;  ///< from the ARP table, as arp printed it
  std::optional<std::string> dnsName;     ///< from the reverse lookup; "-unknown-" when none
  /// It answered on the local link (ARP) during the check, whatever ping found.
  bool answeredOnLink = false;
  /// The requests of the host's ping run and their replies; nullopt when the transcript
  /// holds no ping run of it.
  std::optional<PingReplies> replies{};
};

/// Present: it answered a ping, or it answered on the local link during the check.
inline bool IsPresent(const HostResult& result) {
  return result.state == "alive" || result.answeredOnLink;
}

/// Present although ping got no answer: only the local link saw it.
inline bool PresentWithoutPing(const HostResult& result) {
  return result.answeredOnLink && result.state != "alive";
}

/// One result per host of the host list, in the same order.
using HostResults = std::vector<HostResult>;

/// Alive, but losing at least threshold (0 to 1) of its requests: "alive, unsteady".
inline bool AliveUnsteady(const HostResult& result, double threshold) {
  return result.state == "alive" && result.replies && LosesAtOrAbove(*result.replies, threshold);
}
