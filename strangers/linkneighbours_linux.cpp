#include "strangers/linkneighbours_linux.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kReadSize = 65536;
constexpr unsigned kConfirmedStates = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE;

template <typename T>
T ReadAs(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::optional<Sighting> SightingOf(std::string_view payload, long ticksPerSecond,
                                   std::chrono::milliseconds within) {
  if (payload.size() < sizeof(ndmsg) || ticksPerSecond <= 0) return std::nullopt;
  const auto header = ReadAs<ndmsg>(payload.data());
  if (header.ndm_family != AF_INET && header.ndm_family != AF_INET6) return std::nullopt;
  if ((header.ndm_state & kConfirmedStates) == 0) return std::nullopt;
  Sighting sighting;
  std::optional<nda_cacheinfo> cache;
  for (std::size_t at = NLMSG_ALIGN(sizeof(ndmsg)); at + sizeof(rtattr) <= payload.size();) {
    const auto attribute = ReadAs<rtattr>(payload.data() + at);
    if (attribute.rta_len < sizeof(rtattr) || at + attribute.rta_len > payload.size()) break;
    const std::string_view value =
        payload.substr(at + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
    if (attribute.rta_type == NDA_DST && (value.size() == 4 || value.size() == 16)) {
      char text[INET6_ADDRSTRLEN] = {};
      ::inet_ntop(value.size() == 4 ? AF_INET : AF_INET6, value.data(), text, sizeof text);
      sighting.address = text;
    } else if (attribute.rta_type == NDA_LLADDR && value.size() == 6) {
      sighting.mac = MacAddressText(reinterpret_cast<const unsigned char*>(value.data()));
    } else if (attribute.rta_type == NDA_CACHEINFO && value.size() >= sizeof(nda_cacheinfo)) {
      cache = ReadAs<nda_cacheinfo>(value.data());
    }
    at += RTA_ALIGN(attribute.rta_len);
  }
  if (sighting.address.empty() || sighting.mac.empty() || !cache) return std::nullopt;
  // The age is in whole ticks rounded down: the confirmation may be up to a tick older.
  const auto ago = std::chrono::milliseconds(static_cast<long long>(cache->ndm_confirmed) * 1000 /
                                             ticksPerSecond);
  if (ago > within) return std::nullopt;
  return sighting;
}

}  // namespace

std::vector<Sighting> ParseNeighbourSightings(std::string_view messages, long ticksPerSecond,
                                              std::chrono::milliseconds within, bool& done) {
  std::vector<Sighting> sightings;
  while (messages.size() >= sizeof(nlmsghdr)) {
    const auto header = ReadAs<nlmsghdr>(messages.data());
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > messages.size()) break;
    if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
      done = true;
      break;
    }
    if (header.nlmsg_type == RTM_NEWNEIGH) {
      const auto sighting = SightingOf(messages.substr(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN),
                                       ticksPerSecond, within);
      if (sighting) sightings.push_back(*sighting);
    }
    messages.remove_prefix(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), messages.size()));
  }
  return sightings;
}

std::optional<std::vector<Sighting>> ReadNeighbourSightings(std::chrono::milliseconds within) {
  const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (socket < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{socket};
  const timeval bound{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  struct {
    nlmsghdr header;
    ndmsg neighbour;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.neighbour.ndm_family = AF_UNSPEC;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0)
    return std::nullopt;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  std::vector<Sighting> sightings;
  std::string buffer(kReadSize, '\0');
  for (bool done = false; !done;) {
    const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    const auto more = ParseNeighbourSightings(
        std::string_view(buffer.data(), static_cast<std::size_t>(got)), ticksPerSecond, within, done);
    sightings.insert(sightings.end(), more.begin(), more.end());
  }
  return Tidied(std::move(sightings));
}
