// Linux: the classic address forms, and the kernel's neighbour table over rtnetlink
// (reading it needs no privilege).
#include "engine/neighbours_linux.h"

#include "engine/descriptor_unix.h"
#include "model/neighbourdump_linux.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {


// States whose entry holds a link-layer address the neighbour once confirmed.
constexpr unsigned kConfirmedStates = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE;

bool AllZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

template <typename T>
T ReadAs(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

/// The entry of one RTM_NEWNEIGH message's payload, if it is an IPv4 one.
std::optional<NeighbourEntry> EntryOf(std::string_view payload, long ticksPerSecond) {
  if (payload.size() < sizeof(ndmsg)) return std::nullopt;
  const auto header = ReadAs<ndmsg>(payload.data());
  if (header.ndm_family != AF_INET) return std::nullopt;
  NeighbourEntry entry;
  entry.interfaceIndex = static_cast<std::uint32_t>(header.ndm_ifindex);
  bool hasAddress = false;
  bool hasLinkAddress = false;
  std::optional<nda_cacheinfo> cache;
  ForEachNeighbourAttribute(payload, [&](unsigned short type, std::string_view value) {
    if (type == NDA_DST && value.size() == 4) {
      entry.address = ntohl(ReadAs<std::uint32_t>(value.data()));
      hasAddress = true;
    } else if (type == NDA_LLADDR) {
      hasLinkAddress = !value.empty() && !AllZero(value);
    } else if (type == NDA_CACHEINFO && value.size() >= sizeof(nda_cacheinfo)) {
      cache = ReadAs<nda_cacheinfo>(value.data());
    }
  });
  if (!hasAddress) return std::nullopt;
  entry.confirmed = (header.ndm_state & kConfirmedStates) != 0 && hasLinkAddress && cache &&
                    ticksPerSecond > 0;
  if (entry.confirmed) {
    // Whole milliseconds that hold the ticks' span: the age rounded down, the unit up.
    entry.confirmedAgo =
        std::chrono::milliseconds(static_cast<long long>(cache->ndm_confirmed) * 1000 / ticksPerSecond);
    entry.resolution = std::chrono::milliseconds((1000 + ticksPerSecond - 1) / ticksPerSecond + 1);
  }
  return entry;
}

}  // namespace

std::vector<NeighbourEntry> ParseNeighbourMessages(std::string_view messages,
                                                   long ticksPerSecond, bool& done) {
  std::vector<NeighbourEntry> entries;
  ForEachNeighbourMessage(
      messages,
      [&](std::string_view payload) {
        if (const auto entry = EntryOf(payload, ticksPerSecond)) entries.push_back(*entry);
      },
      done);
  return entries;
}

std::optional<std::uint32_t> ParseClassicAddress(const std::string& text) {
  in_addr parsed{};
  if (::inet_aton(text.c_str(), &parsed) == 0) return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::optional<std::vector<NeighbourEntry>> ReadNeighbourTable() {
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  std::vector<NeighbourEntry> entries;
  const bool read = DumpNeighbourTable(AF_INET, [&](std::string_view payload) {
    if (const auto entry = EntryOf(payload, ticksPerSecond)) entries.push_back(*entry);
  });
  if (!read) return std::nullopt;
  return entries;
}
