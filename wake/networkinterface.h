#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One IPv4 address of one of this machine's network interfaces (addresses as numbers,
/// as in model/ipaddress.h). An interface with several addresses appears once for each.
struct NetworkInterface {
  std::string name;
  std::uint32_t address = 0;
  std::uint32_t netmask = 0;
  /// As the system reports it (Linux: the address itself where none was configured); 0
  /// where the interface cannot broadcast.
  std::uint32_t broadcast = 0;
  bool up = false;              ///< switched on and able to send (a cable, a carrier)
  bool loopback = false;
  bool pointToPoint = false;    ///< a link to one peer only, as most VPNs make
  bool canBroadcast = false;
  /// The system's number of the interface (if_nametoindex, IfIndex); 0 where unknown.
  std::uint32_t index = 0;
};

/// This machine's IPv4 interface addresses (getifaddrs on Linux, GetAdaptersAddresses on
/// Windows); empty when the system does not tell.
std::vector<NetworkInterface> ListInterfaces();
