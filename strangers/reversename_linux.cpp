#include "strangers/reversename_linux.h"

#include "model/dnsmessage.h"
#include "model/ipaddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>

namespace {

using Clock = std::chrono::steady_clock;

// The reverse name of an address as text; empty for what is no address.
std::string ReverseNameOf(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return ReverseLookupName(ntohl(v4.s_addr));
  std::array<std::uint8_t, 16> v6{};
  if (inet_pton(AF_INET6, address.c_str(), v6.data()) == 1) return ReverseLookupName(v6);
  return {};
}

struct Query {
  std::size_t index;  // of the address
  std::uint16_t id;
  std::string name;
  bool answered = false;
};

// Sends every unanswered query.
void SendUnanswered(int fd, const std::vector<Query>& queries) {
  for (const Query& query : queries) {
    if (query.answered) continue;
    const std::vector<std::uint8_t> message = BuildPtrQuery(query.id, query.name);
    // A query the kernel refuses is simply unanswered.
    (void)::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
  }
}

// Reads answers until each query has one or the deadline has passed.
void ReadAnswers(int fd, const sockaddr_in& server, std::vector<Query>& queries,
                 std::vector<ReverseName>& names, Clock::time_point deadline) {
  std::size_t left = 0;
  for (const Query& query : queries) left += query.answered ? 0 : 1;
  while (left > 0) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (wait.count() <= 0) return;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) continue;
    std::array<std::uint8_t, 4096> buffer;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t length = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &fromLength);
    // Nothing after all, or an error the server's host reported (port unreachable): the
    // query may still be answered within its time.
    if (length < 2) continue;
    // The socket is connected, so only the server's datagrams arrive; checked all the same.
    if (from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port) continue;
    const std::span<const std::uint8_t> message(buffer.data(), static_cast<std::size_t>(length));
    const std::uint16_t id = static_cast<std::uint16_t>(message[0] << 8 | message[1]);
    for (Query& query : queries) {
      if (query.answered || query.id != id) continue;
      const std::optional<PtrAnswer> answer = ParsePtrResponse(message, query.id, query.name);
      if (!answer) break;
      query.answered = true;
      --left;
      ReverseName& name = names[query.index];
      name.answered = true;
      if (answer->rcode == 0 && !answer->names.empty()) name.name = PlainDnsName(answer->names.front());
      break;
    }
  }
}

}  // namespace

std::optional<DnsServerAddress> DnsServerOf(const std::string& text) {
  const std::optional<std::uint32_t> address = IPAddressNumber(text);
  if (!address) return std::nullopt;
  return DnsServerAddress{*address, 53};
}

std::vector<ReverseName> AskReverseNames(const DnsServerAddress& server,
                                         const std::vector<std::string>& addresses,
                                         const ReverseLookupTiming& timing) {
  std::vector<ReverseName> names(addresses.size());
  // Ids at random and each its own, so that an answer is not easily forged and no answer
  // passes for another's.
  static std::mt19937 random{std::random_device{}()};
  std::vector<Query> queries;
  for (std::size_t n = 0; n < addresses.size(); ++n) {
    std::string name = ReverseNameOf(addresses[n]);
    if (name.empty()) continue;
    std::uint16_t id = 0;
    do {
      id = static_cast<std::uint16_t>(random());
    } while (std::any_of(queries.begin(), queries.end(), [id](const Query& q) { return q.id == id; }));
    queries.push_back({n, id, std::move(name)});
  }
  if (queries.empty()) return names;

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return names;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.port);
  to.sin_addr.s_addr = htonl(server.address);
  // Connected, the socket takes datagrams from the server's address and port only.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return names;
  for (int attempt = 0; attempt < timing.tries; ++attempt) {
    SendUnanswered(fd, queries);
    ReadAnswers(fd, to, queries, names, Clock::now() + timing.perTry);
  }
  return names;
}
