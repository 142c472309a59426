// The strangers' reverse lookups against a tiny DNS server on loopback that this test
// runs: names for IPv4 and IPv6 addresses, "no such name", and a server that forges,
// garbles and drops answers, whose right answer to the second try is the one taken.

#include "strangers/reversename_linux.h"

#include "model/dnsmessage.h"
#include "support/dnsanswers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace dnstest;

/// What the server sends for one query: the bytes, and whether from a socket of another
/// port (a forger on the server's host).
struct Reply {
  Bytes message;
  bool fromOtherPort = false;
};

/// A DNS server on 127.0.0.1 that answers each query as respond says (the query's bytes
/// and its number, from 1).
class TinyDnsServer {
public:
  using Respond = std::function<std::vector<Reply>(const Bytes& query, int nth)>;

  explicit TinyDnsServer(Respond respond) : respond_(std::move(respond)) {
    own_ = Bound();
    other_ = Bound();
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(own_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyDnsServer() {
    stop_ = true;
    thread_.join();
    ::close(own_);
    ::close(other_);
  }

  DnsServerAddress Address() const { return {0x7f000001, port_}; }
  int Queries() const { return queries_; }

private:
  static int Bound() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }

  void Serve() {
    while (!stop_) {
      pollfd ready{own_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      Bytes query(512);
      sockaddr_in client{};
      socklen_t length = sizeof client;
      const ssize_t got = ::recvfrom(own_, query.data(), query.size(), 0,
                                     reinterpret_cast<sockaddr*>(&client), &length);
      if (got <= 0) continue;
      query.resize(static_cast<std::size_t>(got));
      for (const Reply& reply : respond_(query, ++queries_)) {
        ::sendto(reply.fromOtherPort ? other_ : own_, reply.message.data(), reply.message.size(),
                 0, reinterpret_cast<const sockaddr*>(&client), length);
      }
    }
  }

  Respond respond_;
  int own_ = -1;
  int other_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

std::uint16_t IdOf(const Bytes& query) { return static_cast<std::uint16_t>(query[0] << 8 | query[1]); }

// The question's name as dotted text.
std::string QuestionOf(const Bytes& query) {
  std::string name;
  for (std::size_t at = 12; at < query.size() && query[at] != 0; at += 1 + query[at])
    name += (name.empty() ? "" : ".") + std::string(query.begin() + static_cast<long>(at) + 1,
                                                    query.begin() + static_cast<long>(at) + 1 + query[at]);
  return name;
}

const ReverseLookupTiming kQuick{std::chrono::milliseconds(300), 2};

TEST(ReverseNames, NamesOfIpv4AndIpv6AddressesAndNoneWhereTheServerHasNone) {
  TinyDnsServer server([](const Bytes& query, int) -> std::vector<Reply> {
    const std::string question = QuestionOf(query);
    const auto named = [&](std::string_view name) {
      return std::vector<Reply>{{Response(IdOf(query), 0, query, 1, PtrRecord(WireName(name)))}};
    };
    if (question == ReverseLookupName(0xc6120139)) return named("newcomer.lab.test");
    if (question.ends_with(".8.b.d.0.1.0.0.2.ip6.arpa")) return named("six\x1b[2J.lab.test");
    return {{Response(IdOf(query), 3, query, 0, {})}};  // no such name
  });
  const auto names = AskReverseNames(
      server.Address(), {"198.18.1.57", "2001:db8::7", "198.18.1.99", "not an address"}, kQuick);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_TRUE(names[0].answered);
  EXPECT_EQ(names[0].name, "newcomer.lab.test");
  EXPECT_TRUE(names[1].answered);
  EXPECT_EQ(names[1].name, "six2J.lab.test");  // only what a host name may hold
  EXPECT_TRUE(names[2].answered);
  EXPECT_EQ(names[2].name, "");
  EXPECT_FALSE(names[3].answered);
  EXPECT_EQ(server.Queries(), 3);  // one each, and none for what is no address
}

TEST(ReverseNames, OnlyTheServersWellFormedAnswerToTheQueryCounts) {
  TinyDnsServer server([](const Bytes& query, int nth) -> std::vector<Reply> {
    const std::uint16_t id = IdOf(query);
    const Bytes forged = Response(id, 0, query, 1, PtrRecord(WireName("forged.example")));
    if (nth == 1) {
      return {{forged, true},                                          // from another port
              {Response(static_cast<std::uint16_t>(id + 1), 0, query, 1,
                        PtrRecord(WireName("other.example")))},        // another query's id
              {Bytes(forged.begin(), forged.end() - 4)},               // cut short
              {BuildPtrQuery(id, QuestionOf(query))}};                 // a query, not an answer
    }
    return {{Response(id, 0, query, 1, PtrRecord(WireName("real.lab.test")))}};
  });
  const auto names = AskReverseNames(server.Address(), {"198.18.1.57"}, kQuick);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].answered);
  EXPECT_EQ(names[0].name, "real.lab.test");
  EXPECT_EQ(server.Queries(), 2);
}

TEST(ReverseNames, ASilentServerIsAskedOnceMoreAndThenLeft) {
  TinyDnsServer server([](const Bytes&, int) { return std::vector<Reply>{}; });
  const auto names = AskReverseNames(server.Address(), {"198.18.1.57", "198.18.1.58"}, kQuick);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_FALSE(names[0].answered);
  EXPECT_FALSE(names[1].answered);
  EXPECT_EQ(server.Queries(), 4);
  EXPECT_EQ(DnsServerOf("198.18.1.11")->address, 0xc612010bu);
  EXPECT_EQ(DnsServerOf("198.18.1.11")->port, 53);
  EXPECT_FALSE(DnsServerOf(""));
  EXPECT_FALSE(DnsServerOf("dns.lab.test"));
}

}  // namespace
