#include "wake/wakeroute.h"

#include "model/ipaddress.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFF;

bool CanCarryBroadcast(const NetworkInterface& nic) {
  return nic.up && nic.canBroadcast && !nic.loopback &&
         !nic.pointToPoint && nic.address != 0;
}

int PrefixLength(std::uint32_t netmask) { return std::popcount(netmask); }

// Made from address and netmask, not taken from the interface's broadcast field: Linux
// reports the interface's own address there when none was configured, while the kernel
// takes the subnet's broadcast address in any case.
std::uint32_t DirectedBroadcast(const NetworkInterface& nic) {
  if (PrefixLength(nic.netmask) >= 31) return kLimitedBroadcast;
  return nic.address | ~nic.netmask;
}

void AddOnce(std::vector<BroadcastRoute>& routes, BroadcastRoute route) {
  const auto sameWayOut = [&](const BroadcastRoute& known) {
    return known.interfaceName == route.interfaceName && known.destination == route.destination;
  };
  if (std::none_of(routes.begin(), routes.end(), sameWayOut)) routes.push_back(std::move(route));
}

}  // namespace

WakeRoutes ChooseWakeRoutes(std::uint32_t host, const std::vector<NetworkInterface>& interfaces) {
  WakeRoutes chosen;
  int longestPrefix = -1;
  for (const NetworkInterface& nic : interfaces) {
    const int prefix = PrefixLength(nic.netmask);
    if (!CanCarryBroadcast(nic) || prefix >= 32 || prefix < longestPrefix ||
        ((host ^ nic.address) & nic.netmask) != 0) {
      continue;
    }
    if (prefix > longestPrefix) {
      chosen.routes.clear();
      longestPrefix = prefix;
    }
    AddOnce(chosen.routes, {nic.name, nic.address, DirectedBroadcast(nic), nic.index});
  }
  if (!chosen.routes.empty()) return chosen;

  chosen.fallback = true;
  for (const NetworkInterface& nic : interfaces) {
    if (CanCarryBroadcast(nic))
      AddOnce(chosen.routes, {nic.name, nic.address, kLimitedBroadcast, nic.index});
  }
  return chosen;
}

std::string BehindRouterText(std::uint32_t host) {
  return "no local subnet holds " + IPAddressText(host) +
         ", so it is behind a router: routers pass no broadcasts on, so no magic packet "
         "reaches it, and this machine only ever sees the router's MAC address, never its";
}
