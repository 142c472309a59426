#include "standins/icmp.h"

namespace standin {

namespace {

std::uint16_t Get16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

std::uint32_t Get32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) << 24 | static_cast<std::uint32_t>(d[at + 1]) << 16 |
         static_cast<std::uint32_t>(d[at + 2]) << 8 | d[at + 3];
}

// Length of a well-formed IPv4 header at the start of d, or 0.
std::size_t IpHeaderLength(std::span<const std::uint8_t> d) {
  if (d.size() < 20 || (d[0] >> 4) != 4) return 0;
  const std::size_t length = static_cast<std::size_t>(d[0] & 0x0f) * 4;
  if (length < 20 || length > d.size()) return 0;
  return length;
}

constexpr std::size_t kIcmpHeader = 8;

}  // namespace

std::uint16_t InternetChecksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < data.size(); i += 2) sum += Get16(data, i);
  if (i < data.size()) sum += static_cast<std::uint32_t>(data[i]) << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t id, std::uint16_t seq,
                                           std::string_view payload) {
  std::vector<std::uint8_t> packet(kIcmpHeader + payload.size());
  packet[0] = kIcmpEchoRequest;
  packet[4] = static_cast<std::uint8_t>(id >> 8);
  packet[5] = static_cast<std::uint8_t>(id);
  packet[6] = static_cast<std::uint8_t>(seq >> 8);
  packet[7] = static_cast<std::uint8_t>(seq);
  for (std::size_t i = 0; i < payload.size(); ++i)
    packet[kIcmpHeader + i] = static_cast<std::uint8_t>(payload[i]);
  const std::uint16_t sum = InternetChecksum(packet);
  packet[2] = static_cast<std::uint8_t>(sum >> 8);
  packet[3] = static_cast<std::uint8_t>(sum);
  return packet;
}

std::optional<IcmpPacket> ParseIcmpPacket(std::span<const std::uint8_t> data, bool withIpHeader) {
  IcmpPacket packet;
  if (withIpHeader) {
    const std::size_t ipLength = IpHeaderLength(data);
    if (ipLength == 0) return std::nullopt;
    packet.ttl = data[8];
    packet.source = Get32(data, 12);
    data = data.subspan(ipLength);
  }
  if (data.size() < kIcmpHeader) return std::nullopt;
  packet.type = data[0];
  packet.code = data[1];
  if (packet.type == kIcmpEchoReply) {
    packet.id = Get16(data, 4);
    packet.seq = Get16(data, 6);
    packet.payloadSize = data.size() - kIcmpHeader;
    return packet;
  }
  if (packet.type != kIcmpDestinationUnreachable && packet.type != kIcmpTimeExceeded)
    return std::nullopt;
  // The report quotes the IPv4 header of our request and at least 8 bytes after it.
  const auto quoted = data.subspan(kIcmpHeader);
  const std::size_t quotedIp = IpHeaderLength(quoted);
  if (quotedIp == 0 || quoted[9] != 1 /* ICMP */ || quoted.size() < quotedIp + kIcmpHeader)
    return std::nullopt;
  const auto request = quoted.subspan(quotedIp);
  if (request[0] != kIcmpEchoRequest) return std::nullopt;
  packet.quotedDestination = Get32(quoted, 16);
  packet.id = Get16(request, 4);
  packet.seq = Get16(request, 6);
  return packet;
}

}  // namespace standin
