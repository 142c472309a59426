// ping.exe: sends ICMP echo requests to one IPv4 address and prints, line by line as
// they happen, what the Windows ping prints. It uses a raw ICMP socket when it may (root
// or CAP_NET_RAW), else an unprivileged ICMP datagram socket (net.ipv4.ping_group_range),
// else it drives the system's ping and translates that one's output.

#include "standins/icmp.h"
#include "standins/inetaddr.h"
#include "standins/io.h"
#include "standins/pingreport.h"
#include "standins/process.h"
#include "standins/timing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace standin;
using Clock = std::chrono::steady_clock;

// Windows fills echo requests with the alphabet.
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvw";
constexpr const char* kSystemPings[] = {"/usr/bin/ping", "/bin/ping"};
// ICMP_FILTER option of raw ICMP sockets (linux/icmp.h), spelt out here.
constexpr int kIcmpFilter = 1;

std::string Payload() {
  std::string payload;
  while (payload.size() < kPingPayloadSize) payload += kAlphabet;
  return payload.substr(0, kPingPayloadSize);
}

int Usage() {
  Out("\r\nUsage: ping.exe [-n count] target_name\r\n\r\n"
      "Options:\r\n"
      "    -n count       Number of echo requests to send (1 to 65535).\r\n");
  return 1;
}

struct Request {
  Clock::time_point sent;
  bool settled = false;
  PingResult result;
};

class IcmpPinger {
 public:
  IcmpPinger(int fd, bool raw, std::uint32_t target, int count)
      : fd_(fd), raw_(raw), target_(target), requests_(static_cast<std::size_t>(count)) {}

  std::vector<PingResult> Run() {
    const std::string payload = Payload();
    std::vector<PingResult> results;
    std::size_t toSend = 0;
    std::size_t toPrint = 0;
    while (toPrint < requests_.size()) {
      auto now = Clock::now();
      // Pacing: the next request leaves once the previous one is settled, at the latest
      // kPingPacing after it was sent.
      if (toSend < requests_.size() &&
          (toSend == 0 || requests_[toSend - 1].settled ||
           now >= requests_[toSend - 1].sent + kPingPacing)) {
        Send(toSend, payload);
        ++toSend;
        now = Clock::now();
      }
      for (std::size_t i = toPrint; i < toSend; ++i) {
        auto& r = requests_[i];
        if (!r.settled && now >= r.sent + kPingTimeout) r.settled = true;  // timed out
      }
      while (toPrint < toSend && requests_[toPrint].settled) {
        Out(ResultLine(requests_[toPrint].result));
        results.push_back(requests_[toPrint].result);
        ++toPrint;
      }
      if (toPrint == requests_.size()) break;
      if (toSend < requests_.size() && requests_[toSend - 1].settled) continue;

      Clock::time_point wake = Clock::time_point::max();
      if (toSend < requests_.size()) wake = requests_[toSend - 1].sent + kPingPacing;
      for (std::size_t i = toPrint; i < toSend; ++i)
        if (!requests_[i].settled) wake = std::min(wake, requests_[i].sent + kPingTimeout);
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
      if (ready > 0) Receive();
    }
    return results;
  }

 private:
  void Send(std::size_t index, const std::string& payload) {
    auto& r = requests_[index];
    const auto packet = BuildEchoRequest(Id(), Seq(index), payload);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target_);
    r.sent = Clock::now();
    ssize_t n;
    do {
      n = ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      r.settled = true;
      r.result.kind = PingResult::Kind::TransmitFailed;
    }
  }

  std::uint16_t Id() const { return static_cast<std::uint16_t>(::getpid()); }
  static std::uint16_t Seq(std::size_t index) { return static_cast<std::uint16_t>(index + 1); }

  Request* Find(std::uint16_t seq) {
    for (std::size_t i = 0; i < requests_.size(); ++i)
      if (Seq(i) == seq && requests_[i].sent != Clock::time_point{} && !requests_[i].settled)
        return &requests_[i];
    return nullptr;
  }

  void Receive() {
    for (int round = 0; round < 256; ++round) {
      std::uint8_t buffer[2048];
      alignas(cmsghdr) char control[512];
      sockaddr_in from{};
      iovec io{buffer, sizeof buffer};
      msghdr msg{};
      msg.msg_name = &from;
      msg.msg_namelen = sizeof from;
      msg.msg_iov = &io;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
      const auto arrived = Clock::now();
      if (n < 0) {
        if (errno == EINTR) continue;
        const bool drained = errno == EAGAIN || errno == EWOULDBLOCK;
        // A datagram socket signals a pending error report by failing the read.
        if (!raw_) ReceiveError();
        if (drained || raw_) return;
        continue;
      }
      const auto packet =
          ParseIcmpPacket(std::span(buffer, static_cast<std::size_t>(n)), raw_);
      if (!packet) continue;
      IcmpPacket p = *packet;
      if (!raw_) {
        p.source = ntohl(from.sin_addr.s_addr);
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c))
          if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            p.ttl = static_cast<std::uint8_t>(ttl);
          }
      } else if (p.id != Id()) {
        continue;  // someone else's ping
      }
      if (p.type == kIcmpEchoReply) {
        Request* r = Find(p.seq);
        if (r == nullptr) continue;
        r->settled = true;
        r->result.kind = PingResult::Kind::Reply;
        r->result.from = p.source;
        r->result.ttl = p.ttl;
        r->result.bytes = p.payloadSize;
        r->result.roundTripUs = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(arrived - r->sent).count());
      } else if (raw_ && p.quotedDestination == target_) {
        Report(p.seq, p.source, p.type, p.code);
      }
    }
  }

  // Datagram ICMP sockets deliver error reports on the error queue, with the request
  // they concern.
  void ReceiveError() {
    for (int round = 0; round < 256; ++round) {
      std::uint8_t buffer[512];
      alignas(cmsghdr) char control[512];
      iovec io{buffer, sizeof buffer};
      msghdr msg{};
      msg.msg_iov = &io;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      const ssize_t n = ::recvmsg(fd_, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
      if (n < 0) return;
      if (n < 8) continue;
      const std::uint16_t seq = static_cast<std::uint16_t>(buffer[6] << 8 | buffer[7]);
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
        const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
        if (error->ee_origin != SO_EE_ORIGIN_ICMP) continue;
        const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error));
        Report(seq, ntohl(offender->sin_addr.s_addr), error->ee_type, error->ee_code);
      }
    }
  }

  void Report(std::uint16_t seq, std::uint32_t from, std::uint8_t type, std::uint8_t code) {
    Request* r = Find(seq);
    if (r == nullptr) return;
    if (type == kIcmpDestinationUnreachable) {
      r->result.kind = PingResult::Kind::Unreachable;
      r->result.netUnreachable = code == 0;
    } else if (type == kIcmpTimeExceeded) {
      r->result.kind = PingResult::Kind::TtlExpired;
    } else {
      return;
    }
    r->settled = true;
    r->result.from = from;
  }

  int fd_;
  bool raw_;
  std::uint32_t target_;
  std::vector<Request> requests_;
};

// A raw ICMP socket gets every ICMP message the host receives: with many pings at once each
// would wake for all the others' replies. The kernel drops the others' before they reach
// this one: echo replies whose id is not ours, and error reports that quote another's
// request (quoted behind its IP header, which our requests send without options).
void KeepOnlyOwnIcmp(int fd) {
  const std::uint32_t id = static_cast<std::uint16_t>(::getpid());
  constexpr std::uint32_t kQuotedId = 8 + 20 + 4;
  sock_filter code[] = {
      BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),                               // X: IP header
      BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),                                // ICMP type
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIcmpEchoReply, 0, 2),
      BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),                                // its id
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, id, 4, 5),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIcmpDestinationUnreachable, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIcmpTimeExceeded, 0, 3),
      BPF_STMT(BPF_LD | BPF_H | BPF_IND, kQuotedId),                        // quoted id
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, id, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  // Without the filter every message is still read and matched by id, only at more cost.
  ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
}

// Opens an ICMP socket: raw when permitted, else datagram. -1 when neither is.
int OpenIcmpSocket(bool& raw) {
  int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    raw = true;
    // Only echo replies and the error reports that can quote a request.
    const std::uint32_t filter = ~((1U << kIcmpEchoReply) | (1U << kIcmpDestinationUnreachable) |
                                   (1U << kIcmpTimeExceeded));
    ::setsockopt(fd, SOL_RAW, kIcmpFilter, &filter, sizeof filter);
    KeepOnlyOwnIcmp(fd);
    return fd;
  }
  fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    raw = false;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  }
  return fd;
}

// Drives the system's ping with an argument list and translates its output.
std::vector<PingResult> RunSystemPing(const std::string& pingPath, std::uint32_t target, int count) {
  const auto seconds = [](Millis ms) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(ms.count()) / 1000.0).ptr;
    return std::string(text, end);
  };
  const std::vector<std::string> args = {
      pingPath, "-n", "-c", std::to_string(count), "-i", seconds(kPingPacing),
      "-W", std::to_string(std::max<long>(1, static_cast<long>(std::ceil(kPingTimeout.count() / 1000.0)))),
      "-s", std::to_string(kPingPayloadSize), FormatIPv4(target)};
  std::vector<PingResult> results;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return results;
  const pid_t pid = StartProgram(pingPath, args, {.out = pipeFds[1], .err = pipeFds[1]});
  ::close(pipeFds[1]);
  IputilsPingTranslator translator(count);
  const auto show = [&](const std::vector<PingResult>& settled) {
    for (const auto& r : settled) {
      Out(ResultLine(r));
      results.push_back(r);
    }
  };
  if (pid >= 0) {
    std::string pending;
    char chunk[1024];
    while (true) {
      const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
        show(translator.Feed(std::string_view(pending).substr(0, lf)));
        pending.erase(0, lf + 1);
      }
    }
    if (!pending.empty()) show(translator.Feed(pending));
    WaitProgram(pid);
  }
  ::close(pipeFds[0]);
  if (pid < 0) {
    for (int i = 0; i < count; ++i) show({PingResult{PingResult::Kind::TransmitFailed}});
  } else {
    show(translator.Finish());
  }
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  int count = kPingCount;
  const char* targetText = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-n" || arg == "/n") {
      if (++i >= argc) return Usage();
      const std::string_view value = argv[i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (ec != std::errc() || end != value.data() + value.size() || count < 1 || count > 65535)
        return Usage();
    } else if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
      Out("Bad option " + std::string(arg) + ".\r\n");
      return Usage();
    } else if (targetText != nullptr) {
      return Usage();
    } else {
      targetText = argv[i];
    }
  }
  if (targetText == nullptr) return Usage();
  const auto target = ParseInetAddress(targetText);
  if (!target) {
    Out(UnknownHostText(targetText));
    return 1;
  }

  Out(PingingText(*target, kPingPayloadSize));
  std::vector<PingResult> results;
  bool raw = false;
  const int fd = OpenIcmpSocket(raw);
  if (fd >= 0) {
    results = IcmpPinger(fd, raw, *target, count).Run();
    ::close(fd);
  } else {
    const auto system = std::find_if(std::begin(kSystemPings), std::end(kSystemPings),
                                     [](const char* path) { return IsExecutableFile(path); });
    if (system == std::end(kSystemPings))
      Err("ping.exe: may not open ICMP sockets (needs root, CAP_NET_RAW or a group in "
          "net.ipv4.ping_group_range) and found no system ping to use instead.\r\n");
    results = RunSystemPing(system == std::end(kSystemPings) ? std::string{} : *system, *target, count);
  }
  Out(StatisticsText(*target, results));
  return PingExitCode(results);
}
