#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

/// One complete entry of the kernel's neighbour table.
struct ArpEntry {
  std::uint32_t address = 0;  // host order
  std::string mac;            // "aa-bb-cc-dd-ee-ff", lowercase
  bool permanent = false;     // "static" rather than "dynamic"
  std::string device;
};

/// A network interface as arp -a names it: its IPv4 address and index.
struct ArpInterface {
  std::string device;
  std::uint32_t address = 0;
  unsigned index = 0;
};

/// Reads the text of /proc/net/arp. Keeps complete entries (flag 0x2) with a MAC address
/// that is not all zeros; incomplete and failed ones are left out, and so are lines that
/// are not entries.
std::vector<ArpEntry> ParseProcNetArp(std::string_view text);

/// The output of arp -a for these entries, each line ending in CR LF: per interface
/// (in index order; a device missing from interfaces shows 0.0.0.0 and index 0) the
/// "Interface:" line, the header and the entries in address order, a blank line between
/// interfaces. "No ARP Entries Found." when there are none.
std::string FormatArpTable(std::vector<ArpEntry> entries, const std::vector<ArpInterface>& interfaces);

}  // namespace standin
