// ICMP and DNS messages of ping.exe and nslookup.exe: built by hand-checked bytes, parsed
// from small crafted fixtures.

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

// A response to BuildPtrQuery(id, name): header, the question, then the given answers.
Bytes Response(std::uint16_t id, std::uint8_t rcode, const Bytes& query, std::uint16_t answers,
               const Bytes& records) {
  Bytes r = query;
  r[0] = static_cast<std::uint8_t>(id >> 8);
  r[1] = static_cast<std::uint8_t>(id);
  r[2] = 0x81;
  r[3] = static_cast<std::uint8_t>(0x80 | rcode);
  r[7] = static_cast<std::uint8_t>(answers);
  r.insert(r.end(), records.begin(), records.end());
  return r;
}

// A PTR record whose owner points back at the question (offset 12) and whose target is
// "bravo.lab.test".
const Bytes kPtrRecord = {0xc0, 12, 0, 12, 0, 1, 0, 0, 0, 60, 0, 16,
                          5, 'b', 'r', 'a', 'v', 'o', 3, 'l', 'a', 'b', 4, 't', 'e', 's', 't', 0};

TEST(PlatformDns, QueryAsksForThePtrRecordOfTheReverseName) {
  EXPECT_EQ(ReverseLookupName(0xc612010c), "12.1.18.198.in-addr.arpa");
  const Bytes q = BuildPtrQuery(0xbeef, "4.3.2.1.in-addr.arpa");
  const Bytes expected = Join({{0xbe, 0xef, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0},
                               {1, '4', 1, '3', 1, '2', 1, '1', 7, 'i', 'n', '-', 'a', 'd', 'd', 'r',
                                4, 'a', 'r', 'p', 'a', 0, 0, 12, 0, 1}});
  EXPECT_EQ(q, expected);
}

TEST(PlatformDns, ParsesNamesAndErrorCodes) {
  const std::string name = "12.1.18.198.in-addr.arpa";
  const Bytes q = BuildPtrQuery(7, name);

  const auto found = ParsePtrResponse(Response(7, 0, q, 1, kPtrRecord), 7, name);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->rcode, 0);
  EXPECT_EQ(found->names, std::vector<std::string>{"bravo.lab.test"});

  const auto missing = ParsePtrResponse(Response(7, 3, q, 0, {}), 7, name);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->rcode, 3);
  EXPECT_TRUE(missing->names.empty());

  // A CNAME before the PTR (classless delegation) is passed over.
  const Bytes cname = {0xc0, 12, 0, 5, 0, 1, 0, 0, 0, 60, 0, 2, 0xc0, 12};
  const auto chained = ParsePtrResponse(Response(7, 0, q, 2, Join({cname, kPtrRecord})), 7, name);
  ASSERT_TRUE(chained);
  EXPECT_EQ(chained->names, std::vector<std::string>{"bravo.lab.test"});
}

TEST(PlatformDns, IgnoresMessagesThatAreNotTheAnswerToOurQuery) {
  const std::string name = "12.1.18.198.in-addr.arpa";
  const Bytes q = BuildPtrQuery(7, name);
  const Bytes good = Response(7, 0, q, 1, kPtrRecord);
  EXPECT_FALSE(ParsePtrResponse(good, 8, name));                          // other id
  EXPECT_FALSE(ParsePtrResponse(good, 7, "13.1.18.198.in-addr.arpa"));    // other question
  EXPECT_FALSE(ParsePtrResponse(q, 7, name));                             // a query, not a response
  EXPECT_FALSE(ParsePtrResponse(Bytes(good.begin(), good.end() - 3), 7, name));  // cut short
  EXPECT_FALSE(ParsePtrResponse(Response(7, 0, q, 2, kPtrRecord), 7, name));    // answer missing
  Bytes loop = Response(7, 0, q, 1, {0xc0, 0, 0, 12, 0, 1, 0, 0, 0, 60, 0, 2, 0xc0, 0});
  loop[q.size()] = 0xc0;
  loop[q.size() + 1] = static_cast<std::uint8_t>(q.size());  // owner name points at itself
  EXPECT_FALSE(ParsePtrResponse(loop, 7, name));
  // Names compare without regard to case, as DNS does.
  EXPECT_TRUE(ParsePtrResponse(Response(7, 3, BuildPtrQuery(7, "1.0.0.10.IN-ADDR.ARPA"), 0, {}), 7,
                               "1.0.0.10.in-addr.arpa"));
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
