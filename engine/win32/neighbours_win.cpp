// Windows: the classic address forms, and the neighbour table from GetIpNetTable2
// (reading it needs no privilege). There is no link probe of our own here: the table
// alone tells.
#include "engine/win32/neighbours_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>

NeighbourEntry EntryFromRow(const MIB_IPNET_ROW2& row) {
  NeighbourEntry entry;
  entry.address = ntohl(row.Address.Ipv4.sin_addr.s_addr);
  const ULONG length = std::min<ULONG>(row.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH);
  const bool hasLinkAddress =
      std::any_of(row.PhysicalAddress, row.PhysicalAddress + length, [](UCHAR b) { return b != 0; });
  const bool onceConfirmed = row.State == NlnsReachable || row.State == NlnsStale ||
                             row.State == NlnsDelay || row.State == NlnsProbe;
  entry.confirmed = onceConfirmed && hasLinkAddress;
  entry.confirmedAgo = std::chrono::milliseconds(row.ReachabilityTime.LastReachable);
  entry.interfaceIndex = row.InterfaceIndex;
  return entry;
}

std::optional<std::uint32_t> ParseClassicAddress(const std::string& text) {
  // The all-ones address reads as the failure value, but it is no host anyway.
  const unsigned long parsed = ::inet_addr(text.c_str());
  if (parsed == INADDR_NONE) return std::nullopt;
  return ntohl(parsed);
}

std::optional<std::vector<NeighbourEntry>> ReadNeighbourTable() {
  std::vector<NeighbourEntry> entries;
  MIB_IPNET_TABLE2* table = nullptr;
  if (::GetIpNetTable2(AF_INET, &table) != NO_ERROR || table == nullptr) return std::nullopt;
  entries.reserve(table->NumEntries);
  for (ULONG k = 0; k < table->NumEntries; ++k) entries.push_back(EntryFromRow(table->Table[k]));
  ::FreeMibTable(table);
  return entries;
}

std::unique_ptr<LinkProbe> StartLinkProbe(const std::vector<std::uint32_t>&) { return nullptr; }
