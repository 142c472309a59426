#include "strangers/linklistener_linux.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kArpLength = 28;
constexpr std::size_t kIpv6HeaderLength = 40;
constexpr unsigned char kIcmpv6 = 58;
constexpr unsigned char kRouterSolicitation = 133;
constexpr unsigned char kNeighbourAdvertisement = 136;

unsigned Byte(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

/// Lets only ICMPv6 neighbour discovery through to the IPv6 socket (offsets from the IPv6
/// header, as a datagram packet socket sees it), so the program never reads other traffic.
bool FilterNeighbourDiscovery(int socket) {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 6),  // next header
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIcmpv6, 0, 4),
      BPF_STMT(BPF_LD | BPF_B | BPF_ABS, kIpv6HeaderLength),  // ICMPv6 type
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kRouterSolicitation, 0, 2),
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, kNeighbourAdvertisement, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, 0xffff),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  return ::setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

int OpenPacketSocket(std::uint16_t protocol) {
  return ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(protocol));
}

}  // namespace

std::optional<Sighting> ArpSighting(std::string_view packet) {
  if (packet.size() < kArpLength) return std::nullopt;
  const unsigned hardware = Byte(packet, 0) << 8 | Byte(packet, 1);
  const unsigned protocol = Byte(packet, 2) << 8 | Byte(packet, 3);
  if (hardware != ARPHRD_ETHER || protocol != ETH_P_IP || Byte(packet, 4) != 6 ||
      Byte(packet, 5) != 4)
    return std::nullopt;
  char address[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, packet.data() + 14, address, sizeof address);
  Sighting sighting{MacAddressText(reinterpret_cast<const unsigned char*>(packet.data() + 8)),
                    address};
  if (IsMeaningless(sighting)) return std::nullopt;
  return sighting;
}

std::optional<Sighting> NeighbourDiscoverySighting(std::string_view packet,
                                                   const std::string& frameSource) {
  if (packet.size() < kIpv6HeaderLength + 4 || (Byte(packet, 0) >> 4) != 6 ||
      Byte(packet, 6) != kIcmpv6)
    return std::nullopt;
  const unsigned type = Byte(packet, kIpv6HeaderLength);
  if (type < kRouterSolicitation || type > kNeighbourAdvertisement) return std::nullopt;
  char address[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET6, packet.data() + 8, address, sizeof address);
  Sighting sighting{frameSource, address};
  if (IsMeaningless(sighting)) return std::nullopt;
  return sighting;
}

std::unique_ptr<LinkListener> LinkListener::Start(std::string& why) {
  const int arp = OpenPacketSocket(ETH_P_ARP);
  if (arp < 0) {
    why = std::string("cannot listen on the local links (") + std::strerror(errno) +
          "): it needs the right to capture packets, CAP_NET_RAW";
    return nullptr;
  }
  const int ipv6 = OpenPacketSocket(ETH_P_IPV6);
  if (ipv6 < 0 || !FilterNeighbourDiscovery(ipv6)) {
    why = std::string("cannot listen for IPv6 neighbour discovery (") + std::strerror(errno) + ")";
    ::close(arp);
    if (ipv6 >= 0) ::close(ipv6);
    return nullptr;
  }
  return std::unique_ptr<LinkListener>(new LinkListener(arp, ipv6));
}

LinkListener::~LinkListener() {
  ::close(arp_);
  ::close(ipv6_);
}

std::vector<Sighting> LinkListener::Take() {
  std::vector<Sighting> heard;
  char packet[2048];
  for (const int socket : {arp_, ipv6_}) {
    for (;;) {
      sockaddr_ll from{};
      socklen_t fromLength = sizeof from;
      const ssize_t got = ::recvfrom(socket, packet, sizeof packet, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;  // nothing more waits (or the socket failed: heard nothing)
      // What this system sent itself, and links without Ethernet addresses, tell nothing.
      if (from.sll_pkttype == PACKET_OUTGOING || from.sll_hatype != ARPHRD_ETHER ||
          from.sll_halen != 6)
        continue;
      const std::string_view bytes(packet, static_cast<std::size_t>(got));
      const auto sighting =
          socket == arp_ ? ArpSighting(bytes)
                         : NeighbourDiscoverySighting(bytes, MacAddressText(from.sll_addr));
      if (sighting) heard.push_back(*sighting);
    }
  }
  return Tidied(std::move(heard));
}
