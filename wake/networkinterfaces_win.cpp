// Windows: the interface list from GetAdaptersAddresses.
#include "wake/networkinterface.h"

#include "model/win32text.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <memory>

namespace {

std::uint32_t NetmaskOfPrefix(unsigned prefix) {
  return prefix == 0 ? 0 : prefix >= 32 ? 0xFFFFFFFF : ~(0xFFFFFFFFu >> prefix);
}

// Layer-3 tunnels: PPP, the generic tunnel types, and the virtual adapters of WireGuard
// and other VPNs (Wintun).
bool IsPointToPoint(IFTYPE type) {
  return type == IF_TYPE_PPP || type == IF_TYPE_TUNNEL || type == IF_TYPE_PROP_VIRTUAL;
}

/// The adapter list in a buffer; the list may grow between the calls, so it asks again.
std::unique_ptr<char[]> AdapterList() {
  constexpr ULONG kFlags =
      GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  for (int attempt = 0; attempt < 4; ++attempt) {
    auto buffer = std::make_unique<char[]>(size);
    const ULONG status = GetAdaptersAddresses(
        AF_INET, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    if (status == ERROR_SUCCESS) return buffer;
    if (status != ERROR_BUFFER_OVERFLOW) return nullptr;
  }
  return nullptr;
}

}  // namespace

std::vector<NetworkInterface> ListInterfaces() {
  std::vector<NetworkInterface> interfaces;
  const std::unique_ptr<char[]> buffer = AdapterList();
  if (!buffer) return interfaces;
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.get());
       adapter != nullptr; adapter = adapter->Next) {
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
         unicast != nullptr; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      NetworkInterface nic;
      if (adapter->FriendlyName != nullptr) nic.name = Utf8FromWide(adapter->FriendlyName);
      if (nic.name.empty()) nic.name = adapter->AdapterName;
      nic.address = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
      nic.netmask = NetmaskOfPrefix(unicast->OnLinkPrefixLength);
      nic.up = adapter->OperStatus == IfOperStatusUp;
      nic.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
      nic.pointToPoint = IsPointToPoint(adapter->IfType);
      nic.index = adapter->IfIndex;
      // Windows names no broadcast address: every other adapter broadcasts to its subnet's.
      nic.canBroadcast = !nic.loopback && !nic.pointToPoint;
      if (nic.canBroadcast && unicast->OnLinkPrefixLength < 31)
        nic.broadcast = nic.address | ~nic.netmask;
      interfaces.push_back(std::move(nic));
    }
  }
  return interfaces;
}
