// Linux only: where the Linux build looks for its own interpreter and tools, how it
// quotes for that interpreter, the working directory as its prompt shows it, how it
// reads addresses as ping does, the kernel's neighbour table and its ARP requests.
#include "engine/arpprobe_linux.h"
#include "engine/neighbours_linux.h"
#include "model/utf8path.h"
#include "support/widename.h"
#include "support/workingfolder.h"
#include "engine/sequencer.h"
#include "engine/toollocator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if_arp.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(LinuxPlatform, SearchesBesideTheProgramThenItsLibexecFolder) {
  const std::vector<std::string> folders = ToolSearchFolders();
  ASSERT_EQ(folders.size(), 2u);
  const fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(folders[0], program.parent_path().string());
  EXPECT_EQ(folders[1], (program.parent_path().parent_path() / "libexec" / "lanterix").string());
}

TEST(LinuxPlatform, ArgumentsAreQuotedOnlyWhereOurInterpreterWouldSplitThem) {
  EXPECT_EQ(QuoteArgumentForInterpreter("&1.&2.&3.&4"), "&1.&2.&3.&4");
  EXPECT_EQ(QuoteArgumentForInterpreter("%1.%0.%1.%1"), "%1.%0.%1.%1");
  EXPECT_EQ(QuoteArgumentForInterpreter("1. 2.3.4"), "\"1. 2.3.4\"");
  EXPECT_EQ(QuoteArgumentForInterpreter("1.\t2.3.4"), "\"1.\t2.3.4\"");
  EXPECT_EQ(JoinPath("/opt/tools", "arp.exe"), "/opt/tools/arp.exe");
}

using LinuxWorkingDirectory = WorkingFolderTest;

TEST_F(LinuxWorkingDirectory, IsTheFolderWithoutTrailingSeparatorAndInUtf8) {
  const fs::path folder = MakeFreshFolder(PathFromUtf8(kWideName));
  Enter(folder / "");
  EXPECT_EQ(WorkingDirectory(), Utf8FromPath(folder));
}

TEST_F(LinuxWorkingDirectory, KeepsTheSeparatorAtTheRoot) {
  Enter("/");
  EXPECT_EQ(WorkingDirectory(), "/");
}

// ---- addresses as ping reads them ------------------------------------------------------

TEST(PingTarget, TakesTheFormsPingTakesAfterLeadingBlanks) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> address;
  } cases[] = {
      {"192.168.1.20", 0xc0a80114},
      {" \t10.0.0.1", 0x0a000001},
      {"0x7f.1", 0x7f000001},     // hexadecimal, the last part fills three bytes
      {"010.0.0.1", 0x0a000001},  // leading zeros are decimal, as the plan writes them
      // What the check admits, ping gets in dotted decimal.
      {"1. 2.3.4", 0x01020304},
      {"&1.&2.&3.&4", 0x01020304},  // octal parts
      {"10.0.0.300", std::nullopt},
      {"1.2.3.4 5", std::nullopt},  // not admitted: ping gets it quoted, blank and all
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PingTarget(c.text), c.address) << c.text;
}

// ---- the kernel's neighbour table -----------------------------------------------------

/// One RTM_NEWNEIGH message as the kernel sends it in a dump.
std::string NeighbourMessage(std::uint8_t family, std::uint16_t state, std::uint32_t address,
                             std::string linkAddress, std::optional<std::uint32_t> confirmedTicks,
                             int interfaceIndex = 2) {
  std::string attributes;
  auto add = [&](std::uint16_t type, const void* data, std::size_t size) {
    rtattr attribute{static_cast<unsigned short>(RTA_LENGTH(size)), type};
    std::string bytes(RTA_SPACE(size), '\0');
    std::memcpy(bytes.data(), &attribute, sizeof attribute);
    std::memcpy(bytes.data() + RTA_LENGTH(0), data, size);
    attributes += bytes;
  };
  const std::uint32_t network = htonl(address);
  add(NDA_DST, &network, sizeof network);
  if (!linkAddress.empty()) add(NDA_LLADDR, linkAddress.data(), linkAddress.size());
  if (confirmedTicks) {
    nda_cacheinfo cache{};
    cache.ndm_confirmed = *confirmedTicks;
    add(NDA_CACHEINFO, &cache, sizeof cache);
  }
  ndmsg neighbour{};
  neighbour.ndm_family = family;
  neighbour.ndm_state = state;
  neighbour.ndm_ifindex = interfaceIndex;
  std::string payload(NLMSG_ALIGN(sizeof neighbour), '\0');
  std::memcpy(payload.data(), &neighbour, sizeof neighbour);
  payload += attributes;
  nlmsghdr header{};
  header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(payload.size()));
  header.nlmsg_type = RTM_NEWNEIGH;
  std::string message(NLMSG_SPACE(payload.size()), '\0');
  std::memcpy(message.data(), &header, sizeof header);
  std::memcpy(message.data() + NLMSG_HDRLEN, payload.data(), payload.size());
  return message;
}

std::string DoneMessage() {
  nlmsghdr header{};
  header.nlmsg_len = NLMSG_LENGTH(sizeof(int));
  header.nlmsg_type = NLMSG_DONE;
  std::string message(NLMSG_SPACE(sizeof(int)), '\0');
  std::memcpy(message.data(), &header, sizeof header);
  return message;
}

TEST(NeighbourMessages, ConfirmedOnlyWithALinkAddressInAStateOnceConfirmed) {
  const std::string mac("\x02\x4c\x58\x00\x01\x0c", 6);
  const std::string dump =
      NeighbourMessage(AF_INET, NUD_REACHABLE, 0xc612010c, mac, 175) +
      NeighbourMessage(AF_INET, NUD_STALE, 0xc6120101, mac, 3000, 3) +
      NeighbourMessage(AF_INET, NUD_INCOMPLETE, 0xc612014d, "", 6000) +
      NeighbourMessage(AF_INET, NUD_PERMANENT, 0xc612010d, mac, 0) +          // set by hand
      NeighbourMessage(AF_INET, NUD_REACHABLE, 0xc612010e, std::string(6, '\0'), 1) +
      NeighbourMessage(AF_INET6, NUD_REACHABLE, 0xc612010f, mac, 1) +
      DoneMessage() + NeighbourMessage(AF_INET, NUD_REACHABLE, 0x0a000001, mac, 1);
  bool done = false;
  const std::vector<NeighbourEntry> entries = ParseNeighbourMessages(dump, 100, done);
  EXPECT_TRUE(done);
  ASSERT_EQ(entries.size(), 5u);  // IPv4 entries up to the end of the dump
  EXPECT_EQ(entries[0].address, 0xc612010cu);
  EXPECT_TRUE(entries[0].confirmed);
  // 175 ticks of 10 ms: 1.75 s to 1.76 s back, in whole milliseconds rounded outwards.
  EXPECT_EQ(entries[0].confirmedAgo, std::chrono::milliseconds(1750));
  EXPECT_EQ(entries[0].resolution, std::chrono::milliseconds(11));
  EXPECT_TRUE(entries[1].confirmed);
  EXPECT_EQ(entries[0].interfaceIndex, 2u);
  EXPECT_EQ(entries[1].interfaceIndex, 3u);
  for (std::size_t k = 2; k < entries.size(); ++k) EXPECT_FALSE(entries[k].confirmed) << k;
}

TEST(NeighbourMessages, ACutMessageEndsTheReadingWithoutAnEntry) {
  const std::string message =
      NeighbourMessage(AF_INET, NUD_REACHABLE, 0x0a000001, std::string(6, '\x02'), 1);
  bool done = false;
  EXPECT_TRUE(ParseNeighbourMessages(message.substr(0, message.size() - 8), 100, done).empty());
  EXPECT_FALSE(done);
}

TEST(NeighbourTable, CanBeReadWithoutPrivilege) {
  // Whatever it holds here: the kernel answers the dump.
  EXPECT_TRUE(ReadNeighbourTable().has_value());
}

// ---- ARP requests of our own ----------------------------------------------------------

const ArpInterface kLan{2, {0x02, 0x4c, 0x58, 0x00, 0x01, 0x0a}, 0xc612010a, 0xffffff00};

TEST(ArpProbe, AsksOnlyForAddressesOnALinkThatCanHaveAHost) {
  const ArpInterface pointToPoint{3, {}, 0x0a000000, 0xfffffffe};  // a /31
  const std::vector<ArpInterface> links{kLan, pointToPoint};
  EXPECT_EQ(LinkOf(0xc612010c, links)->index, 2);
  EXPECT_FALSE(LinkOf(0xc612020c, links));  // behind the router
  EXPECT_FALSE(LinkOf(0xc612010a, links));  // our own address
  EXPECT_FALSE(LinkOf(0xc6120100, links));  // the subnet itself
  EXPECT_FALSE(LinkOf(0xc61201ff, links));  // its broadcast address
  EXPECT_EQ(LinkOf(0x0a000001, links)->index, 3);  // both addresses of a /31 are hosts
}

TEST(ArpProbe, ARequestNamesUsAndTheTargetAndAnAnswerNamesItsSender) {
  const auto request = ArpRequest(kLan, 0xc612010c);
  const std::string bytes(request.begin(), request.end());
  EXPECT_EQ(bytes, std::string("\x00\x01\x08\x00\x06\x04\x00\x01"
                               "\x02\x4c\x58\x00\x01\x0a\xc6\x12\x01\x0a"
                               "\x00\x00\x00\x00\x00\x00\xc6\x12\x01\x0c",
                               28));
  // Our own request names us as its sender.
  EXPECT_EQ(ArpSender(bytes), 0xc612010au);
  std::string reply = bytes;
  reply[7] = 2;
  reply.replace(8, 10, std::string("\x02\x4c\x58\x00\x01\x0c\xc6\x12\x01\x0c", 10));
  EXPECT_EQ(ArpSender(reply), 0xc612010cu);

  std::string probe = bytes;  // an address probe names no sender address
  probe.replace(14, 4, std::string(4, '\0'));
  EXPECT_FALSE(ArpSender(probe));
  std::string noMac = reply;
  noMac.replace(8, 6, std::string(6, '\0'));
  EXPECT_FALSE(ArpSender(noMac));
  std::string otherOperation = reply;
  otherOperation[7] = 3;
  EXPECT_FALSE(ArpSender(otherOperation));
  EXPECT_FALSE(ArpSender(reply.substr(0, 27)));
}

TEST(ArpProbe, AsksQuicklyAtFirstThenLessOftenAndPacesLargeLists) {
  using std::chrono::milliseconds;
  std::vector<long long> times;
  for (const int attempt : {0, 1, 2, 19, 20, 21}) times.push_back(ArpAttemptTime(attempt, 15)->count());
  EXPECT_EQ(times, (std::vector<long long>{0, 25, 50, 475, 500, 600}));
  EXPECT_EQ(ArpAttemptTime(kArpAttempts - 1, 15), milliseconds(2400));
  EXPECT_FALSE(ArpAttemptTime(kArpAttempts, 15));
  // A thousand addresses: at most kArpRequestsPerSecond requests a second in all.
  EXPECT_EQ(ArpAttemptTime(1, 1000), milliseconds(500));
  EXPECT_EQ(ArpAttemptTime(3, 1000), milliseconds(1500));
  EXPECT_EQ(ArpAttemptTime(1, 254), milliseconds(127));
}

}  // namespace
