// nslookup.exe ADDRESS: asks the system's DNS server (the first nameserver of
// /etc/resolv.conf) for the name of an IPv4 address and prints the answer as the Windows
// nslookup does. It never reads the hosts file.

#include "model/dnsmessage.h"
#include "standins/dns.h"
#include "standins/inetaddr.h"
#include "standins/io.h"
#include "standins/timing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace standin;
using Clock = std::chrono::steady_clock;

// What resolvers assume when resolv.conf names no server.
constexpr std::uint32_t kDefaultServer = 0x7f000001;

std::uint32_t SystemServer() {
  std::ifstream file("/etc/resolv.conf");
  std::ostringstream text;
  text << file.rdbuf();
  return FirstNameserver(text.str()).value_or(kDefaultServer);
}

// Sends the PTR query for name up to `tries` times, each waiting kDnsTryTimeout, and
// prints the time-out lines for every try left unanswered. nullopt: no answer at all.
std::optional<PtrAnswer> Query(int fd, const std::string& name, int tries) {
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < tries; ++attempt) {
    const auto id = static_cast<std::uint16_t>(random());
    const auto query = BuildPtrQuery(id, name);
    ::send(fd, query.data(), query.size(), 0);
    const auto deadline = Clock::now() + kDnsTryTimeout;
    while (true) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) continue;  // an ICMP error report, or nothing after all: keep waiting
      if (auto answer = ParsePtrResponse(std::span(buffer, static_cast<std::size_t>(n)), id, name))
        return answer;
    }
    Out("DNS request timed out.\r\n    timeout was " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kDnsTryTimeout).count()) +
        " seconds.\r\n");
  }
  return std::nullopt;
}

std::string ErrorText(int rcode) {
  switch (rcode) {
    case 2: return "Server failed";
    case 5: return "Query refused";
    default: return "Non-existent domain";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto address = argc == 2 ? ParseInetAddress(argv[1]) : std::nullopt;
  if (!address) {
    Err("Looks up the name of an IPv4 address through the system's DNS server.\r\n\r\n"
        "Usage: nslookup.exe ADDRESS\r\n");
    return 1;
  }
  const std::uint32_t server = SystemServer();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(53);
  to.sin_addr.s_addr = htonl(server);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    Err("*** Can't reach the DNS server " + FormatIPv4(server) + ".\r\n");
    return 1;
  }

  // The server's own name, asked once; "UnKnown" when it has none.
  const auto serverAnswer = Query(fd, ReverseLookupName(server), 1);
  const std::string serverName =
      serverAnswer && !serverAnswer->names.empty() ? serverAnswer->names.front() : "UnKnown";
  Out("Server:  " + serverName + "\r\nAddress:  " + FormatIPv4(server) + "\r\n\r\n");

  const auto answer = Query(fd, ReverseLookupName(*address), kDnsTries);
  ::close(fd);
  if (!answer) {
    Err("*** Request to " + serverName + " timed-out\r\n");
    return 1;
  }
  if (answer->rcode != 0 || answer->names.empty()) {
    Err("*** " + serverName + " can't find " + FormatIPv4(*address) + ": " +
        ErrorText(answer->rcode) + "\r\n");
    return 1;
  }
  Out("Name:    " + answer->names.front() + "\r\nAddress:  " + FormatIPv4(*address) + "\r\n\r\n");
  return 0;
}
