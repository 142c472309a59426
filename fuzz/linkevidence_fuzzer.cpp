// The readers of what the network gives the link evidence: the kernel's neighbour table
// as rtnetlink sends it, and ARP packets. The same bytes go to both. Properties: a
// confirmed entry spans a time of at least a millisecond that starts no later than the
// reading; a packet names a sender only when it is an Ethernet ARP request or reply at
// least 28 bytes long, and the sender is the address at bytes 14 to 17.

#include "check.h"
#include "engine/arpprobe_linux.h"
#include "engine/neighbours_linux.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  bool done = false;
  for (const NeighbourEntry& entry : ParseNeighbourMessages(bytes, 100, done)) {
    if (!entry.confirmed) continue;
    FUZZ_REQUIRE(entry.confirmedAgo.count() >= 0);
    FUZZ_REQUIRE(entry.resolution.count() >= 1);
  }

  if (const auto sender = ArpSender(bytes)) {
    FUZZ_REQUIRE(size >= 28);
    FUZZ_REQUIRE(data[0] == 0 && data[1] == 1 && data[2] == 8 && data[3] == 0);
    FUZZ_REQUIRE(data[7] == 1 || data[7] == 2);
    const std::uint32_t at14 = std::uint32_t{data[14]} << 24 | std::uint32_t{data[15]} << 16 |
                               std::uint32_t{data[16]} << 8 | data[17];
    FUZZ_REQUIRE(*sender == at14 && at14 != 0);
  }
  return 0;
}
