// Linux: the classic address forms, and the kernel's neighbour table over rtnetlink
// (reading it needs no privilege).
#include "engine/neighbours_linux.h"

#include "engine/descriptor_unix.h"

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

// A reply too large for one read comes in several.
constexpr std::size_t kReadSize = 65536;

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
  for (std::size_t at = NLMSG_ALIGN(sizeof(ndmsg)); at + sizeof(rtattr) <= payload.size();) {
    const auto attribute = ReadAs<rtattr>(payload.data() + at);
    if (attribute.rta_len < sizeof(rtattr) || at + attribute.rta_len > payload.size()) break;
    const std::string_view value =
        payload.substr(at + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
    if (attribute.rta_type == NDA_DST && value.size() == 4) {
      entry.address = ntohl(ReadAs<std::uint32_t>(value.data()));
      hasAddress = true;
    } else if (attribute.rta_type == NDA_LLADDR) {
      hasLinkAddress = !value.empty() && !AllZero(value);
    } else if (attribute.rta_type == NDA_CACHEINFO && value.size() >= sizeof(nda_cacheinfo)) {
      cache = ReadAs<nda_cacheinfo>(value.data());
    }
    at += RTA_ALIGN(attribute.rta_len);
  }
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
  while (messages.size() >= sizeof(nlmsghdr)) {
    const auto header = ReadAs<nlmsghdr>(messages.data());
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > messages.size()) break;
    if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
      done = true;
      break;
    }
    if (header.nlmsg_type == RTM_NEWNEIGH) {
      const std::string_view payload =
          messages.substr(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
      if (const auto entry = EntryOf(payload, ticksPerSecond)) entries.push_back(*entry);
    }
    messages.remove_prefix(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), messages.size()));
  }
  return entries;
}

std::optional<std::uint32_t> ParseClassicAddress(const std::string& text) {
  in_addr parsed{};
  if (::inet_aton(text.c_str(), &parsed) == 0) return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::optional<std::vector<NeighbourEntry>> ReadNeighbourTable() {
  const UniqueDescriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!socket) return std::nullopt;
  // The kernel answers at once; the bound only keeps a check from hanging should it not.
  const timeval bound{1, 0};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  struct {
    nlmsghdr header;
    ndmsg neighbour;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.neighbour.ndm_family = AF_INET;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0)
    return std::nullopt;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  std::vector<NeighbourEntry> entries;
  std::string buffer(kReadSize, '\0');
  for (bool done = false; !done;) {
    const ssize_t got = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    const auto more = ParseNeighbourMessages(std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                                             ticksPerSecond, done);
    entries.insert(entries.end(), more.begin(), more.end());
  }
  return entries;
}
