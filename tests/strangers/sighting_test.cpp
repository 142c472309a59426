#include "strangers/linklistener_linux.h"
#include "strangers/linkneighbours_linux.h"
#include "strangers/sighting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

TEST(MacAddress, IsReadInTheFormsToolsPrintAndRandomisedByItsLocalBit) {
  const struct {
    const char* text;
    const char* normal;  // nullptr: refused
    bool randomised;
  } cases[] = {
      {"00-11-22-33-44-55", "00:11:22:33:44:55", false},
      {"DA:A1:19:0A:0B:0C", "da:a1:19:0a:0b:0c", true},
      {"02:00:00:00:00:01", "02:00:00:00:00:01", true},
      {"001122334455", "00:11:22:33:44:55", false},
      {"0:11:22:33:44:55", nullptr, false},
      {"00:11:22:33:44", nullptr, false},
      {"00:11:22:33:44:5g", nullptr, false},
  };
  for (const auto& c : cases) {
    const auto normal = NormalMacAddress(c.text);
    EXPECT_EQ(normal.value_or("refused"), c.normal ? c.normal : "refused") << c.text;
    EXPECT_EQ(IsRandomisedMac(c.text), c.randomised) << c.text;
  }
}

TEST(AnnouncedAsNew, FollowsFirstSightingAbsenceAcknowledgementAndRandomisedRule) {
  const Time now = Time{} + 1000h * 24;
  StrangerRules rules;  // 30 days
  StrangerRules leaveOut = rules;
  leaveOut.leaveOutRandomised = true;
  const std::string card = "00:1b:21:0a:0b:0c";
  const std::string phone = "da:a1:19:00:00:01";
  const struct {
    const char* label;
    std::optional<DeviceBefore> before;
    const std::string& mac;
    const StrangerRules& rules;
    bool announced;
  } cases[] = {
      {"first sighting", std::nullopt, card, rules, true},
      {"seen a minute ago", DeviceBefore{now - 1min, false}, card, rules, false},
      {"away exactly 30 days", DeviceBefore{now - 720h, false}, card, rules, false},
      {"away longer", DeviceBefore{now - 721h, false}, card, rules, true},
      {"acknowledged, away long", DeviceBefore{now - 9000h, true}, card, rules, false},
      {"randomised, first", std::nullopt, phone, rules, true},
      {"randomised left out", std::nullopt, phone, leaveOut, false},
      {"fixed card, randomised left out", std::nullopt, card, leaveOut, true},
  };
  for (const auto& c : cases) EXPECT_EQ(AnnouncedAsNew(c.before, now, c.mac, c.rules), c.announced) << c.label;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (const int b : bytes) text += static_cast<char>(b);
  return text;
}

TEST(Listening, ReadsTheSenderOfArpAndNeighbourDiscoveryOnly) {
  // A request from 00:1b:21:0a:0b:0c at 10.0.0.57 for 10.0.0.1.
  const std::string request = Bytes({0, 1, 8, 0, 6, 4, 0, 1, 0x00, 0x1b, 0x21, 0x0a, 0x0b, 0x0c,
                                     10, 0, 0, 57, 0, 0, 0, 0, 0, 0, 10, 0, 0, 1});
  EXPECT_EQ(ArpSighting(request), (Sighting{"00:1b:21:0a:0b:0c", "10.0.0.57"}));
  std::string probe = request;  // duplicate address detection: no address of its own yet
  std::memset(probe.data() + 14, 0, 4);
  EXPECT_EQ(ArpSighting(probe), std::nullopt);
  EXPECT_EQ(ArpSighting(request.substr(0, 27)), std::nullopt);
  std::string tokenRing = request;
  tokenRing[1] = 6;
  EXPECT_EQ(ArpSighting(tokenRing), std::nullopt);

  // A neighbour solicitation from fe80::1 (ICMPv6 type 135).
  std::string solicitation(64, '\0');
  solicitation[0] = 0x60;
  solicitation[6] = 58;
  solicitation[8] = static_cast<char>(0xfe);
  solicitation[9] = static_cast<char>(0x80);
  solicitation[23] = 1;
  solicitation[40] = static_cast<char>(135);
  const std::string from = "00:1b:21:0a:0b:0c";
  EXPECT_EQ(NeighbourDiscoverySighting(solicitation, from), (Sighting{from, "fe80::1"}));
  std::string echo = solicitation;
  echo[40] = static_cast<char>(128);
  EXPECT_EQ(NeighbourDiscoverySighting(echo, from), std::nullopt);
  std::string unspecified = solicitation;
  std::memset(unspecified.data() + 8, 0, 16);
  EXPECT_EQ(NeighbourDiscoverySighting(unspecified, from), std::nullopt);
}

/// One RTM_NEWNEIGH message as the kernel dumps it.
std::string NeighbourMessage(int family, const std::string& address, std::uint16_t state,
                             const std::string& mac, std::uint32_t confirmedTicks) {
  std::string attributes;
  const auto add = [&](std::uint16_t type, const std::string& value) {
    rtattr attribute{static_cast<unsigned short>(RTA_LENGTH(value.size())), type};
    std::string bytes(RTA_SPACE(value.size()), '\0');
    std::memcpy(bytes.data(), &attribute, sizeof attribute);
    std::memcpy(bytes.data() + RTA_LENGTH(0), value.data(), value.size());
    attributes += bytes;
  };
  std::string raw(16, '\0');
  ::inet_pton(family, address.c_str(), raw.data());
  add(NDA_DST, raw.substr(0, family == AF_INET ? 4 : 16));
  if (!mac.empty()) add(NDA_LLADDR, mac);
  nda_cacheinfo cache{};
  cache.ndm_confirmed = confirmedTicks;
  add(NDA_CACHEINFO, std::string(reinterpret_cast<const char*>(&cache), sizeof cache));
  ndmsg header{};
  header.ndm_family = static_cast<unsigned char>(family);
  header.ndm_state = state;
  nlmsghdr message{};
  message.nlmsg_type = RTM_NEWNEIGH;
  message.nlmsg_len =
      static_cast<std::uint32_t>(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof header) + attributes.size());
  std::string bytes(NLMSG_ALIGN(message.nlmsg_len), '\0');
  std::memcpy(bytes.data(), &message, sizeof message);
  std::memcpy(bytes.data() + NLMSG_HDRLEN, &header, sizeof header);
  std::memcpy(bytes.data() + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof header), attributes.data(),
              attributes.size());
  return bytes;
}

TEST(NeighbourTable, GivesIpv4AndIpv6DevicesConfirmedDuringTheCheckOnly) {
  const std::string card = Bytes({0x00, 0x1b, 0x21, 0x0a, 0x0b, 0x0c});
  nlmsghdr end{};
  end.nlmsg_len = NLMSG_HDRLEN;
  end.nlmsg_type = NLMSG_DONE;
  const std::string dump =
      NeighbourMessage(AF_INET, "10.0.0.57", NUD_REACHABLE, card, 100) +      // 1 s ago
      NeighbourMessage(AF_INET6, "fe80::21b:21ff:fe0a:b0c", NUD_STALE, card, 200) +
      NeighbourMessage(AF_INET, "10.0.0.58", NUD_STALE, card, 3000) +        // 30 s ago
      NeighbourMessage(AF_INET, "10.0.0.59", NUD_FAILED, "", 0) +
      NeighbourMessage(AF_INET, "10.0.0.60", NUD_INCOMPLETE, card, 0) +
      std::string(reinterpret_cast<const char*>(&end), sizeof end);
  bool done = false;
  const auto seen = ParseNeighbourSightings(dump, 100, 10s, done);
  EXPECT_TRUE(done);
  EXPECT_EQ(seen, (std::vector<Sighting>{{"00:1b:21:0a:0b:0c", "10.0.0.57"},
                                         {"00:1b:21:0a:0b:0c", "fe80::21b:21ff:fe0a:b0c"}}));
}

}  // namespace
