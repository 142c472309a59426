#pragma once

#include "wake/wakeroute.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// How a magic packet is sent.
struct WakeOptions {
  std::uint16_t port = 9;  ///< the discard port; some cards listen on 7 (echo) instead
  int rounds = 3;          ///< so many times on every route, as one datagram may be lost
  std::chrono::milliseconds gap{100};  ///< between two rounds
};

/// What sending did.
struct WakeResult {
  /// Where the packets went; routes.fallback: to every link, as no subnet held the host.
  WakeRoutes routes;
  int datagramsSent = 0;
  /// One line for each route that failed: "eth0 (10.77.1.10): bind: Cannot assign
  /// requested address", or that no interface can broadcast at all.
  std::vector<std::string> problems;
};

/// Sends packet (a magic packet, see wake/magicpacket.h) as UDP broadcasts that reach the
/// host's link: the routes ChooseWakeRoutes picks from this machine's interfaces, each
/// from a socket of its own. Takes (rounds - 1) gaps; needs no privilege.
WakeResult SendWake(std::uint32_t host, std::string_view packet, const WakeOptions& options = {});
