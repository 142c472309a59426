// The DNS messages of reverse lookups: the query built byte by byte, and a table of
// crafted answers, good and bad, read back.

#include "model/dnsmessage.h"
#include "support/dnsanswers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace dnstest;

TEST(DnsMessage, QueryAsksForThePtrRecordOfTheReverseName) {
  EXPECT_EQ(ReverseLookupName(0xc612010c), "12.1.18.198.in-addr.arpa");
  std::array<std::uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8};
  v6[15] = 0x1f;
  EXPECT_EQ(ReverseLookupName(v6),
            "f.1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa");
  const Bytes q = BuildPtrQuery(0xbeef, "4.3.2.1.in-addr.arpa");
  const Bytes expected = Join({{0xbe, 0xef, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0},
                               {1, '4', 1, '3', 1, '2', 1, '1', 7, 'i', 'n', '-', 'a', 'd', 'd', 'r',
                                4, 'a', 'r', 'p', 'a', 0, 0, 12, 0, 1}});
  EXPECT_EQ(q, expected);
}

TEST(DnsMessage, ReadsOnlyWellFormedAnswersToTheQueryAsked) {
  const std::string name = "12.1.18.198.in-addr.arpa";
  const Bytes q = BuildPtrQuery(7, name);
  const Bytes bravo = PtrRecord(WireName("bravo.lab.test"));
  const Bytes good = Response(7, 0, q, 1, bravo);
  // The owner name points at itself.
  Bytes loop = Response(7, 0, q, 1, {0xc0, 0, 0, 12, 0, 1, 0, 0, 0, 60, 0, 2, 0xc0, 0});
  loop[q.size() + 1] = static_cast<std::uint8_t>(q.size());
  // Two pointers that point at each other inside the target.
  const Bytes pingPong =
      Response(7, 0, q, 1, {0xc0, 12, 0, 12, 0, 1, 0, 0, 0, 60, 0, 4, 0xc0,
                            static_cast<std::uint8_t>(q.size() + 14), 0xc0,
                            static_cast<std::uint8_t>(q.size() + 12)});
  // A target of five labels of 63 bytes: 319 characters, more than a name may have.
  Bytes oversized;
  for (int n = 0; n < 5; ++n) {
    oversized.push_back(63);
    oversized.insert(oversized.end(), 63, 'a');
  }
  oversized.push_back(0);
  // The longest name a message may carry is 255 bytes on the wire, 253 characters written out.
  const auto wireName = [](std::vector<int> lengths) {
    Bytes wire;
    for (const int length : lengths) {
      wire.push_back(static_cast<std::uint8_t>(length));
      wire.insert(wire.end(), static_cast<std::size_t>(length), 'a');
    }
    wire.push_back(0);
    return wire;
  };
  const std::string longest = std::string(63, 'a') + '.' + std::string(63, 'a') + '.' +
                              std::string(63, 'a') + '.' + std::string(61, 'a');
  // A CNAME before the PTR (classless delegation) is passed over.
  const Bytes cname = {0xc0, 12, 0, 5, 0, 1, 0, 0, 0, 60, 0, 2, 0xc0, 12};

  struct Case {
    const char* what;
    Bytes message;
    std::uint16_t id;
    std::string question;
    std::optional<PtrAnswer> expected;
  };
  const std::vector<Case> cases = {
      {"a name", good, 7, name, PtrAnswer{0, {"bravo.lab.test"}}},
      {"no such name", Response(7, 3, q, 0, {}), 7, name, PtrAnswer{3, {}}},
      {"server failure", Response(7, 2, q, 0, {}), 7, name, PtrAnswer{2, {}}},
      {"a CNAME first", Response(7, 0, q, 2, Join({cname, bravo})), 7, name,
       PtrAnswer{0, {"bravo.lab.test"}}},
      {"question in other case", Response(7, 3, BuildPtrQuery(7, "12.1.18.198.IN-ADDR.ARPA"), 0, {}),
       7, name, PtrAnswer{3, {}}},
      {"other id", good, 8, name, std::nullopt},
      {"other question", good, 7, "13.1.18.198.in-addr.arpa", std::nullopt},
      {"a query, not a response", q, 7, name, std::nullopt},
      {"cut short in the answer", Bytes(good.begin(), good.end() - 3), 7, name, std::nullopt},
      {"cut short in the header", Bytes(good.begin(), good.begin() + 11), 7, name, std::nullopt},
      {"an answer missing", Response(7, 0, q, 2, bravo), 7, name, std::nullopt},
      {"record longer than the message", Response(7, 0, q, 1, Bytes(bravo.begin(), bravo.end() - 1)),
       7, name, std::nullopt},
      {"compression loop", loop, 7, name, std::nullopt},
      {"compression ping-pong", pingPong, 7, name, std::nullopt},
      {"oversized name", Response(7, 0, q, 1, PtrRecord(oversized)), 7, name, std::nullopt},
      {"longest name", Response(7, 0, q, 1, PtrRecord(wireName({63, 63, 63, 61}))), 7, name,
       PtrAnswer{0, {longest}}},
      {"one byte too long", Response(7, 0, q, 1, PtrRecord(wireName({63, 63, 63, 62}))), 7, name,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PtrAnswer> answer = ParsePtrResponse(c.message, c.id, c.question);
    ASSERT_EQ(answer.has_value(), c.expected.has_value()) << c.what;
    if (!answer) continue;
    EXPECT_EQ(answer->rcode, c.expected->rcode) << c.what;
    EXPECT_EQ(answer->names, c.expected->names) << c.what;
  }
}

TEST(DnsMessage, NamesKeepOnlyWhatAHostNameMayHold) {
  const struct {
    std::string given;
    std::string plain;
  } cases[] = {
      {"printer-2.lab.test", "printer-2.lab.test"},
      {"_dns.Lab.Test", "_dns.Lab.Test"},
      {"evil\x1b[31m.lab.test", "evil31m.lab.test"},
      {"a b\n\"c\".lab", "abc.lab"},
      {"caf\xc3\xa9..lab.", "caf.lab"},
      {"..", ""},
      {std::string(250, 'a') + ".bc.d", std::string(250, 'a') + ".bc"},
      {std::string(252, 'a') + ".bc.d", std::string(252, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainDnsName(c.given), c.plain) << c.given;
}

}  // namespace
