#include "strangers/linkneighbours_linux.h"

#include "model/neighbourdump_linux.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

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
  ForEachNeighbourAttribute(payload, [&](unsigned short type, std::string_view value) {
    if (type == NDA_DST && (value.size() == 4 || value.size() == 16)) {
      char text[INET6_ADDRSTRLEN] = {};
      ::inet_ntop(value.size() == 4 ? AF_INET : AF_INET6, value.data(), text, sizeof text);
      sighting.address = text;
    } else if (type == NDA_LLADDR && value.size() == 6) {
      sighting.mac = MacAddressText(reinterpret_cast<const unsigned char*>(value.data()));
    } else if (type == NDA_CACHEINFO && value.size() >= sizeof(nda_cacheinfo)) {
      cache = ReadAs<nda_cacheinfo>(value.data());
    }
  });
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
  ForEachNeighbourMessage(
      messages,
      [&](std::string_view payload) {
        if (const auto sighting = SightingOf(payload, ticksPerSecond, within))
          sightings.push_back(*sighting);
      },
      done);
  return sightings;
}

std::optional<std::vector<Sighting>> ReadNeighbourSightings(std::chrono::milliseconds within) {
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  std::vector<Sighting> sightings;
  const bool read = DumpNeighbourTable(AF_UNSPEC, [&](std::string_view payload) {
    if (const auto sighting = SightingOf(payload, ticksPerSecond, within))
      sightings.push_back(*sighting);
  });
  if (!read) return std::nullopt;
  return Tidied(std::move(sightings));
}
