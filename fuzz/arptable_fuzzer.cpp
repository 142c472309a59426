// The reader of the kernel's neighbour table (/proc/net/arp) and the arp -a table made
// from what it keeps. Properties: every kept entry has a non-zero MAC address in the
// lowercase dashed form; the table has a line for each entry with the address from
// column 3 and the MAC address from column 25, as the evaluator reads them.

#include "check.h"
#include "standins/arptable.h"
#include "standins/inetaddr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<standin::ArpEntry> entries = standin::ParseProcNetArp(text);

  for (const standin::ArpEntry& entry : entries) {
    FUZZ_REQUIRE(!entry.mac.empty());
    FUZZ_REQUIRE(entry.mac.find_first_not_of("0123456789abcdef-") == std::string::npos);
    FUZZ_REQUIRE(entry.mac.find_first_not_of("0-") != std::string::npos);
  }

  const std::vector<standin::ArpInterface> interfaces = {{"eth0", 0xc0a80114, 0xb}, {"lo", 0x7f000001, 1}};
  const std::string table = standin::FormatArpTable(entries, interfaces);
  FUZZ_REQUIRE(table.size() >= 2 && table.compare(table.size() - 2, 2, "\r\n") == 0);
  for (const standin::ArpEntry& entry : entries) {
    if (entry.mac.size() > 17 || entry.device.find('\r') != std::string::npos) {
      continue;  // a longer text spills over the columns
    }
    std::string line = "  " + standin::FormatIPv4(entry.address);
    line.resize(24, ' ');
    line += entry.mac;
    FUZZ_REQUIRE(table.find("\r\n" + line) != std::string::npos);
  }
  return 0;
}
