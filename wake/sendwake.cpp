#include "wake/sendwake.h"

#include "wake/broadcastsocket.h"
#include "model/ipaddress.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <thread>

namespace {

std::string RouteName(const BroadcastRoute& route) {
  return route.interfaceName + " (" + IPAddressText(route.bindAddress) + ")";
}

/// "10.77.2.255:9 by lan2" for each destination, its interfaces in the order chosen.
std::string DestinationsText(const std::vector<BroadcastRoute>& routes, std::uint16_t port) {
  std::vector<std::pair<std::uint32_t, std::string>> byDestination;
  for (const BroadcastRoute& route : routes) {
    auto group = std::find_if(byDestination.begin(), byDestination.end(),
                              [&](const auto& known) { return known.first == route.destination; });
    if (group == byDestination.end()) {
      byDestination.emplace_back(route.destination, route.interfaceName);
    } else {
      group->second += ", " + route.interfaceName;
    }
  }
  std::string text;
  for (const auto& [destination, names] : byDestination) {
    if (!text.empty()) text += "; ";
    text += IPAddressText(destination) + ":" + std::to_string(port) + " by " + names;
  }
  return text;
}

}  // namespace

WakeResult SendWake(std::uint32_t host, std::string_view packet, const WakeOptions& options) {
  WakeResult result;
  result.routes = ChooseWakeRoutes(host, ListInterfaces());
  const std::vector<BroadcastRoute>& routes = result.routes.routes;
  if (routes.empty()) {
    result.problems.push_back("no network interface that is up can send broadcasts");
    return result;
  }
  std::deque<BroadcastSocket> sockets;
  for (const BroadcastRoute& route : routes)
    sockets.emplace_back(route.bindAddress, route.interfaceIndex);
  std::vector<bool> reported(routes.size(), false);
  for (int round = 0; round < options.rounds; ++round) {
    if (round > 0) std::this_thread::sleep_for(options.gap);
    for (std::size_t i = 0; i < routes.size(); ++i) {
      const std::string error = sockets[i].SendTo(routes[i].destination, options.port, packet);
      if (error.empty()) {
        ++result.datagramsSent;
      } else if (!reported[i]) {
        reported[i] = true;
        result.problems.push_back(RouteName(routes[i]) + ": " + error);
      }
    }
  }
  return result;
}

std::string SendingText(std::uint32_t host, const WakeResult& result, std::uint16_t port) {
  if (result.routes.routes.empty()) return {};
  std::string text = "magic packets sent to " + DestinationsText(result.routes.routes, port);
  if (result.routes.fallback) text += ", as no local subnet holds " + IPAddressText(host);
  return text;
}
