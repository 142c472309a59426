#pragma once

#include "wake/networkinterface.h"

#include <cstdint>
#include <string>
#include <vector>

/// One way out for a magic packet: sent from bindAddress by the interface numbered
/// interfaceIndex to destination, a broadcast address. The address alone does not choose
/// the interface: with two interfaces on one subnet, the kernel sends a directed
/// broadcast by the first, whichever address the socket is bound to.
struct BroadcastRoute {
  std::string interfaceName;
  std::uint32_t bindAddress = 0;
  std::uint32_t destination = 0;
  std::uint32_t interfaceIndex = 0;
  bool operator==(const BroadcastRoute&) const = default;
};

/// Where the magic packets for one host go.
struct WakeRoutes {
  std::vector<BroadcastRoute> routes;
  /// No local subnet holds the host: routes broadcast to 255.255.255.255 on every
  /// interface that can, in the hope that the host is on one of those links.
  bool fallback = false;
};

/// The routes that reach host: the directed broadcast address of the subnet that holds it,
/// from every interface on that subnet (the longest prefix wins, as in routing; a /31
/// link has no broadcast address of its own and gets 255.255.255.255). Only interfaces
/// that are up, can broadcast and are neither loopback nor point-to-point count; a /32
/// has no neighbours. Without such a subnet, the fallback.
WakeRoutes ChooseWakeRoutes(std::uint32_t host, const std::vector<NetworkInterface>& interfaces);

/// Why no wake reaches a host that no local subnet holds, and why its MAC address cannot be
/// known, for a message: "no local subnet holds 10.77.3.20, so it is behind a router: ...".
std::string BehindRouterText(std::uint32_t host);
