#include "wake/sendwake.h"

#include "wake/broadcastsocket.h"
#include "model/ipaddress.h"

#include <deque>
#include <thread>

namespace {

std::string RouteName(const BroadcastRoute& route) {
  return route.interfaceName + " (" + IPAddressText(route.bindAddress) + ")";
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
  for (const BroadcastRoute& route : routes) sockets.emplace_back(route.bindAddress);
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
