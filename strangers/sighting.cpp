#include "strangers/sighting.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>

std::optional<std::string> NormalMacAddress(const std::string& text) {
  std::string hex;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (c != ':' && c != '-') {
      return std::nullopt;
    }
  }
  if (hex.size() != 12) return std::nullopt;
  // Separators, where there are any, come after every second digit.
  if (hex.size() != text.size() && text.size() != 17) return std::nullopt;
  std::string colons;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    if (at > 0) colons += ':';
    colons += hex.substr(at, 2);
  }
  return colons;
}

std::string MacAddressText(const unsigned char* bytes) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1],
                bytes[2], bytes[3], bytes[4], bytes[5]);
  return text;
}

namespace {

std::optional<unsigned> FirstOctet(const std::string& mac) {
  const auto normal = NormalMacAddress(mac);
  if (!normal) return std::nullopt;
  return static_cast<unsigned>(std::stoul(normal->substr(0, 2), nullptr, 16));
}

}  // namespace

bool IsRandomisedMac(const std::string& mac) {
  const auto first = FirstOctet(mac);
  return first && (*first & 0x02u) != 0;
}

bool IsMeaningless(const Sighting& sighting) {
  const auto first = FirstOctet(sighting.mac);
  if (!first || (*first & 0x01u) != 0 || sighting.mac == "00:00:00:00:00:00") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, sighting.address.c_str(), &v4) == 1) {
    const std::uint32_t address = ntohl(v4.s_addr);
    return address == 0 || (address >> 24) == 127 || (address >> 28) == 0xe ||
           address == 0xffffffffu;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, sighting.address.c_str(), &v6) == 1) {
    return IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_MULTICAST(&v6);
  }
  return true;
}

bool AnnouncedAsNew(const std::optional<DeviceBefore>& before,
                    std::chrono::system_clock::time_point now, const std::string& mac,
                    const StrangerRules& rules) {
  if (rules.leaveOutRandomised && IsRandomisedMac(mac)) return false;
  if (!before) return true;
  if (before->acknowledged) return false;
  return now - before->lastSeen > rules.awayBeforeNew;
}

std::vector<Sighting> Tidied(std::vector<Sighting> sightings) {
  std::erase_if(sightings, IsMeaningless);
  std::sort(sightings.begin(), sightings.end(), [](const Sighting& a, const Sighting& b) {
    return std::tie(a.mac, a.address) < std::tie(b.mac, b.address);
  });
  sightings.erase(std::unique(sightings.begin(), sightings.end()), sightings.end());
  return sightings;
}
