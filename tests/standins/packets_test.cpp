// ICMP messages of ping.exe and the resolv.conf nslookup.exe reads: built by hand-checked
// bytes, parsed from small crafted fixtures (the DNS messages: tests/model/dnsmessage_test).

#include "standins/dns.h"
#include "standins/icmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace standin;

Bytes IpHeader(std::uint32_t source, std::uint32_t destination, std::uint8_t ttl, std::uint8_t protocol) {
  return {0x45, 0, 0, 0, 0, 0, 0, 0, ttl, protocol, 0, 0,
          static_cast<std::uint8_t>(source >> 24), static_cast<std::uint8_t>(source >> 16),
          static_cast<std::uint8_t>(source >> 8), static_cast<std::uint8_t>(source),
          static_cast<std::uint8_t>(destination >> 24), static_cast<std::uint8_t>(destination >> 16),
          static_cast<std::uint8_t>(destination >> 8), static_cast<std::uint8_t>(destination)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(PlatformIcmp, EchoRequestHasHeaderPayloadAndAValidChecksum) {
  const Bytes packet = BuildEchoRequest(0x1234, 0x0002, "abcd");
  EXPECT_EQ(packet, (Bytes{8, 0, packet[2], packet[3], 0x12, 0x34, 0x00, 0x02, 'a', 'b', 'c', 'd'}));
  EXPECT_EQ(InternetChecksum(packet), 0);  // a correct checksum sums to zero
  // RFC 1071's example, odd length padded with a zero byte.
  EXPECT_EQ(InternetChecksum(Bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0x220d);
  EXPECT_EQ(InternetChecksum(Bytes{0xff}), 0x00ff);
}

TEST(PlatformIcmp, ParsesEchoRepliesWithAndWithoutIpHeader) {
  Bytes reply = BuildEchoRequest(0x1234, 3, std::string(32, 'x'));
  reply[0] = kIcmpEchoReply;
  const auto bare = ParseIcmpPacket(reply, false);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->type, kIcmpEchoReply);
  EXPECT_EQ(bare->id, 0x1234);
  EXPECT_EQ(bare->seq, 3);
  EXPECT_EQ(bare->payloadSize, 32u);

  const auto withIp = ParseIcmpPacket(Join({IpHeader(0xc6120b01, 0xc612010a, 63, 1), reply}), true);
  ASSERT_TRUE(withIp);
  EXPECT_EQ(withIp->source, 0xc6120b01u);
  EXPECT_EQ(withIp->ttl, 63);
  EXPECT_EQ(withIp->payloadSize, 32u);
}

TEST(PlatformIcmp, ErrorReportsGiveTheQuotedRequest) {
  const Bytes request = BuildEchoRequest(0x4242, 2, "abcdefgh");
  const Bytes quoted = Join({IpHeader(0xc612010a, 0xc6120263, 64, 1), request});
  const Bytes report = Join({IpHeader(0xc6120101, 0xc612010a, 64, 1), {3, 1, 0, 0, 0, 0, 0, 0}, quoted});
  const auto p = ParseIcmpPacket(report, true);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, kIcmpDestinationUnreachable);
  EXPECT_EQ(p->code, 1);
  EXPECT_EQ(p->source, 0xc6120101u);
  EXPECT_EQ(p->quotedDestination, 0xc6120263u);
  EXPECT_EQ(p->id, 0x4242);
  EXPECT_EQ(p->seq, 2);
}

TEST(PlatformIcmp, RejectsWhatDoesNotConcernAnEchoRequest) {
  const Bytes request = BuildEchoRequest(1, 1, "");
  const Bytes udpQuoted = Join({IpHeader(1, 2, 64, 17), request});
  const Bytes cases[] = {
      {},
      {0, 0, 0},                                                            // short
      request,                                                              // an echo request
      Join({{3, 1, 0, 0, 0, 0, 0, 0}, udpQuoted}),                          // quotes UDP
      Join({{3, 1, 0, 0, 0, 0, 0, 0}, IpHeader(1, 2, 64, 1), {8, 0, 0}}),  // quote cut short
      Join({{5, 0, 0, 0, 0, 0, 0, 0}, IpHeader(1, 2, 64, 1), request}),     // a redirect
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseIcmpPacket(c, false));
  EXPECT_FALSE(ParseIcmpPacket(Bytes{0x46, 0, 0, 0}, true));                // IP header cut short
  EXPECT_FALSE(ParseIcmpPacket(Join({{0x4f}, Bytes(19, 0), request}), true));  // IHL past the end
}

TEST(PlatformDns, FirstIpv4NameserverOfResolvConf) {
  EXPECT_EQ(FirstNameserver("nameserver 198.18.1.11\n"), 0xc612010bu);
  EXPECT_EQ(FirstNameserver("# comment\nsearch lan\n  nameserver\t10.0.0.53 # local\r\n"
                            "nameserver 10.0.0.54\n"),
            0x0a000035u);
  EXPECT_EQ(FirstNameserver("nameserver ::1\nnameserver 10.0.0.2\n"), 0x0a000002u);
  EXPECT_EQ(FirstNameserver("nameservers 10.0.0.1\n#nameserver 10.0.0.3\noptions ndots:1\n"),
            std::nullopt);
  EXPECT_EQ(FirstNameserver(""), std::nullopt);
}

}  // namespace
