// Sends the magic packets for one host as SendWake does, and prints where they went, for
// the lab test (wake_lab.py) to run inside a network namespace.
// Usage: wake_send HOST MAC [PASSWORD [PORT]]
// Prints "route NAME BIND DESTINATION" per route, "fallback" where no subnet held the
// host, "sent N", and each problem on stderr. Exit status 0 when anything was sent,
// 1 when nothing was, 2 for a bad command line.
#include "model/ipaddress.h"
#include "wake/magicpacket.h"
#include "wake/sendwake.h"

#include <iostream>
#include <optional>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::cerr << "usage: wake_send HOST MAC [PASSWORD [PORT]]\n";
    return 2;
  }
  const std::optional<std::uint32_t> host = IPAddressNumber(argv[1]);
  const BytesOrError packet = MagicPacket(argv[2], argc > 3 ? argv[3] : "");
  if (!host || !packet.error.empty()) {
    std::cerr << (host ? packet.error : std::string("bad host address")) << "\n";
    return 2;
  }
  WakeOptions options;
  if (argc > 4) options.port = static_cast<std::uint16_t>(std::stoi(argv[4]));
  const WakeResult result = SendWake(*host, packet.bytes, options);
  for (const BroadcastRoute& route : result.routes.routes) {
    std::cout << "route " << route.interfaceName << " " << IPAddressText(route.bindAddress) << " "
              << IPAddressText(route.destination) << "\n";
  }
  if (result.routes.fallback) std::cout << "fallback\n";
  std::cout << "sent " << result.datagramsSent << "\n";
  for (const std::string& problem : result.problems) std::cerr << problem << "\n";
  return result.datagramsSent > 0 ? 0 : 1;
}
