// The ICMP parser of the ping stand-in: it reads packets from the network. Input: a mode
// byte, then a packet. Properties: no crash; an accepted packet is an echo reply or an
// error report, its sizes agree with the data; an echo request built from the data has
// a valid checksum and, turned into a reply, parses back to its id, sequence and size.

#include "check.h"
#include "standins/icmp.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const bool withIpHeader = data[0] & 1;
  const std::span<const std::uint8_t> packet(data + 1, size - 1);

  if (const std::optional<standin::IcmpPacket> parsed = standin::ParseIcmpPacket(packet, withIpHeader)) {
    const std::size_t ipLength = withIpHeader ? static_cast<std::size_t>(packet[0] & 0x0f) * 4 : 0;
    FUZZ_REQUIRE(packet.size() >= ipLength + 8);
    if (parsed->type == standin::kIcmpEchoReply) {
      FUZZ_REQUIRE(parsed->payloadSize == packet.size() - ipLength - 8);
    } else {
      FUZZ_REQUIRE(parsed->type == standin::kIcmpDestinationUnreachable ||
                   parsed->type == standin::kIcmpTimeExceeded);
      FUZZ_REQUIRE(packet.size() >= ipLength + 8 + 20 + 8);  // the quoted header and request
    }
  }

  if (packet.size() >= 4) {
    const auto id = static_cast<std::uint16_t>(packet[0] << 8 | packet[1]);
    const auto seq = static_cast<std::uint16_t>(packet[2] << 8 | packet[3]);
    const std::string_view payload(reinterpret_cast<const char*>(packet.data() + 4), packet.size() - 4);
    std::vector<std::uint8_t> request = standin::BuildEchoRequest(id, seq, payload);
    FUZZ_REQUIRE(request.size() == 8 + payload.size());
    FUZZ_REQUIRE(standin::InternetChecksum(request) == 0);
    request[0] = standin::kIcmpEchoReply;
    const std::optional<standin::IcmpPacket> reply = standin::ParseIcmpPacket(request, false);
    FUZZ_REQUIRE(reply && reply->id == id && reply->seq == seq && reply->payloadSize == payload.size());
  }
  return 0;
}
