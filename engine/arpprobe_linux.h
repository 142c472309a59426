#pragma once

// Linux only: ARP requests of our own to the hosts on a local link (a packet socket, so
// CAP_NET_RAW), and the answers to them.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

/// An interface that resolves addresses with ARP: Ethernet, up, neither loopback nor
/// point-to-point, with an IPv4 address.
struct ArpInterface {
  int index = 0;
  std::array<std::uint8_t, 6> mac{};
  std::uint32_t address = 0;  ///< host order, as all addresses here
  std::uint32_t mask = 0;
};

/// The interfaces of this system that ARP works on.
std::vector<ArpInterface> ArpInterfaces();

/// The interface on whose link address lies, if any: inside its subnet, and neither its
/// own address nor (on subnets of more than two addresses) the subnet's first or last.
std::optional<ArpInterface> LinkOf(std::uint32_t address, const std::vector<ArpInterface>& links);

/// The ARP request (the packet without its Ethernet header) that asks who has target,
/// from the interface's own addresses.
std::array<std::uint8_t, 28> ArpRequest(const ArpInterface& from, std::uint32_t target);

/// The IPv4 address of whoever sent this ARP packet (a request or a reply for Ethernet and
/// IPv4 with a link-layer address that is not all zeros); none for anything else.
std::optional<std::uint32_t> ArpSender(std::string_view packet);

/// When, after the probe began, request number attempt (from 0) goes to an address that
/// has not answered, when the probe asks `addresses` addresses in all: quickly at first, for
/// a host that missed the first requests, then less often; never more than
/// kArpRequestsPerSecond requests a second in all. None after the last attempt.
std::optional<std::chrono::milliseconds> ArpAttemptTime(int attempt, std::size_t addresses);

inline constexpr int kArpAttempts = 40;
inline constexpr std::size_t kArpRequestsPerSecond = 2000;
