// Linux: the interface list from getifaddrs.
#include "wake/networkinterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

std::uint32_t IPv4Of(const sockaddr* address) {
  if (address == nullptr || address->sa_family != AF_INET) return 0;
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

std::vector<NetworkInterface> ListInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return interfaces;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const unsigned flags = entry->ifa_flags;
    NetworkInterface nic;
    nic.name = entry->ifa_name;
    nic.address = IPv4Of(entry->ifa_addr);
    nic.netmask = IPv4Of(entry->ifa_netmask);
    nic.canBroadcast = (flags & IFF_BROADCAST) != 0;
    // The same field holds a point-to-point link's peer; only a broadcast one is wanted.
    if (nic.canBroadcast) nic.broadcast = IPv4Of(entry->ifa_broadaddr);
    nic.up = (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
    nic.loopback = (flags & IFF_LOOPBACK) != 0;
    nic.pointToPoint = (flags & IFF_POINTOPOINT) != 0;
    nic.index = ::if_nametoindex(entry->ifa_name);
    interfaces.push_back(std::move(nic));
  }
  ::freeifaddrs(list);
  return interfaces;
}
