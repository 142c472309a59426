#pragma once

// Linux only: listening, without sending, to the address resolution (ARP) and IPv6
// neighbour discovery packets that devices on the local links send, through packet
// sockets (which need CAP_NET_RAW).

#include "strangers/sighting.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The sender of an ARP packet (without its Ethernet header) for Ethernet and IPv4: its
/// MAC address and IPv4 address; none for anything else, or a sender without an address
/// yet (a probe for a duplicate address).
std::optional<Sighting> ArpSighting(std::string_view packet);

/// The sender of an IPv6 packet that is neighbour discovery (router or neighbour
/// solicitation or advertisement, ICMPv6 133 to 136): frameSource, the MAC address its
/// frame came from, at the packet's source address; none for anything else, or a source
/// without an address yet (the unspecified address of duplicate address detection).
std::optional<Sighting> NeighbourDiscoverySighting(std::string_view packet,
                                                   const std::string& frameSource);

/// Listens on every Ethernet link of this system at once; what it heard is taken when
/// asked, without waiting.
class LinkListener {
public:
  /// Starts listening; none when this program may not (why says so: it needs the right to
  /// capture packets, CAP_NET_RAW).
  static std::unique_ptr<LinkListener> Start(std::string& why);
  ~LinkListener();
  LinkListener(const LinkListener&) = delete;
  LinkListener& operator=(const LinkListener&) = delete;

  /// The devices heard since the last call, tidied (Tidied).
  std::vector<Sighting> Take();
  /// The descriptors to wait on for packets (for an event loop).
  std::vector<int> Descriptors() const { return {arp_, ipv6_}; }

private:
  LinkListener(int arp, int ipv6) : arp_(arp), ipv6_(ipv6) {}
  int arp_;
  int ipv6_;
};
