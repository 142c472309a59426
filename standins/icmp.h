#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace standin {

inline constexpr std::uint8_t kIcmpEchoReply = 0;
inline constexpr std::uint8_t kIcmpDestinationUnreachable = 3;
inline constexpr std::uint8_t kIcmpEchoRequest = 8;
inline constexpr std::uint8_t kIcmpTimeExceeded = 11;

/// The Internet checksum (RFC 1071) of data.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> data);

/// An ICMP echo request with identifier id, sequence number seq and the given payload,
/// checksum filled in, ready to send on an ICMP socket.
std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t id, std::uint16_t seq,
                                           std::string_view payload);

/// What an ICMP packet that may concern one of our echo requests says.
struct IcmpPacket {
  std::uint8_t type = 0;
  std::uint8_t code = 0;
  // Echo reply: its identifier and sequence number. Error report: those of the echo
  // request it quotes.
  std::uint16_t id = 0;
  std::uint16_t seq = 0;
  // From the IPv4 header, when the packet came with one (raw sockets); else 0.
  std::uint32_t source = 0;
  std::uint8_t ttl = 0;
  // Echo reply: number of data bytes after the ICMP header.
  std::size_t payloadSize = 0;
  // Error report: destination of the quoted echo request.
  std::uint32_t quotedDestination = 0;
};

/// Parses a received packet: an echo reply, or a destination-unreachable / time-exceeded
/// report that quotes one of our echo requests. withIpHeader: the data starts with the
/// IPv4 header (raw sockets) rather than the ICMP header (datagram ICMP sockets).
/// Anything else, truncated or malformed, gives nullopt.
std::optional<IcmpPacket> ParseIcmpPacket(std::span<const std::uint8_t> data, bool withIpHeader);

}  // namespace standin
