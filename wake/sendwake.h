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

/// Where the packets for host went, for a message: "magic packets sent to
/// 10.77.2.255:9 by lan2", and where no local subnet holds the host, "magic packets sent to
/// 255.255.255.255:9 by lan1, lan2, as no local subnet holds 10.77.3.20". Empty when there
/// was no route at all.
std::string SendingText(std::uint32_t host, const WakeResult& result, std::uint16_t port);
