// Linux: the link probe, ARP requests of our own sent from a thread of their own while
// the pings run, and the hosts that answered them.
#include "engine/arpprobe_linux.h"

#include "engine/descriptor_unix.h"
#include "engine/linkevidence.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kArpRequestCode = 1;
constexpr std::uint16_t kArpReplyCode = 2;
constexpr int kLongestWaitMs = 100;
constexpr std::array<std::uint8_t, 6> kBroadcast{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint16_t U16(std::string_view at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(at[0]) << 8 |
                                    static_cast<std::uint8_t>(at[1]));
}

std::uint32_t U32(std::string_view at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(at[i]);
  return value;
}

std::uint32_t HostOrder(const sockaddr* address) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

/// One address asked for: on which interface, how often so far, whether it answered.
struct Target {
  std::uint32_t address = 0;
  ArpInterface link;
  int attempts = 0;
  bool answered = false;
};

class ArpProbe final : public LinkProbe {
public:
  ArpProbe(int socket, std::vector<Target> targets)
      : socket_(socket), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        targets_(std::move(targets)) {
    for (std::size_t k = 0; k < targets_.size(); ++k) byAddress_[targets_[k].address] = k;
    thread_ = std::thread([this] { Run(); });
  }
  ~ArpProbe() override { Stop(); }

  std::vector<std::uint32_t> Stop() override {
    if (thread_.joinable()) {
      stopping_ = true;
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
      thread_.join();
    }
    std::vector<std::uint32_t> answered;
    for (const Target& target : targets_)
      if (target.answered) answered.push_back(target.address);
    return answered;
  }

private:
  void Run() {
    const Clock::time_point began = Clock::now();
    while (!stopping_) {
      const auto next = SendWhatIsDue(began);
      // A bounded wait: Stop is seen even should the wake-up descriptor be missing.
      int timeout = kLongestWaitMs;
      if (next) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
        timeout = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, kLongestWaitMs));
      }
      pollfd waits[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      if (::poll(waits, 2, timeout) > 0 && (waits[0].revents & POLLIN)) ReadAnswers();
    }
    ReadAnswers();  // what arrived until the end
  }

  /// Sends the requests that are due; when the next one is due, if any.
  std::optional<Clock::time_point> SendWhatIsDue(Clock::time_point began) {
    std::optional<Clock::time_point> next;
    const auto now = Clock::now();
    for (Target& target : targets_) {
      if (target.answered) continue;
      auto due = ArpAttemptTime(target.attempts, targets_.size());
      if (due && began + *due <= now) {
        Send(target);
        ++target.attempts;
        due = ArpAttemptTime(target.attempts, targets_.size());
      }
      if (due && (!next || began + *due < *next)) next = began + *due;
    }
    return next;
  }

  void Send(const Target& target) {
    const auto request = ArpRequest(target.link, target.address);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = target.link.index;
    to.sll_halen = kBroadcast.size();
    std::copy(kBroadcast.begin(), kBroadcast.end(), to.sll_addr);
    // A full send queue loses this request; the next attempt goes out later.
    ::sendto(socket_.get(), request.data(), request.size(), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  void ReadAnswers() {
    char packet[256];
    while (true) {
      sockaddr_ll from{};
      socklen_t fromSize = sizeof from;
      const ssize_t got = ::recvfrom(socket_.get(), packet, sizeof packet, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return;
      if (from.sll_pkttype == PACKET_OUTGOING) continue;  // our own, or the kernel's
      const auto sender = ArpSender(std::string_view(packet, static_cast<std::size_t>(got)));
      if (!sender) continue;
      const auto it = byAddress_.find(*sender);
      if (it != byAddress_.end() && targets_[it->second].link.index == from.sll_ifindex)
        targets_[it->second].answered = true;
    }
  }

  UniqueDescriptor socket_;
  UniqueDescriptor wake_;
  std::vector<Target> targets_;
  std::unordered_map<std::uint32_t, std::size_t> byAddress_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

std::vector<ArpInterface> ArpInterfaces() {
  std::vector<ArpInterface> links;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return links;
  // Each interface's link-layer address comes in an entry of its own.
  std::map<std::string, std::pair<int, std::array<std::uint8_t, 6>>> ethernet;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6) continue;
    std::array<std::uint8_t, 6> mac{};
    std::copy(link->sll_addr, link->sll_addr + 6, mac.begin());
    ethernet[i->ifa_name] = {link->sll_ifindex, mac};
  }
  const unsigned unsuitable = IFF_LOOPBACK | IFF_POINTOPOINT | IFF_NOARP;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_netmask == nullptr || i->ifa_addr->sa_family != AF_INET)
      continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & unsuitable)) continue;
    const auto it = ethernet.find(i->ifa_name);
    if (it == ethernet.end()) continue;
    links.push_back({it->second.first, it->second.second, HostOrder(i->ifa_addr),
                     HostOrder(i->ifa_netmask)});
  }
  ::freeifaddrs(list);
  return links;
}

std::optional<ArpInterface> LinkOf(std::uint32_t address, const std::vector<ArpInterface>& links) {
  for (const ArpInterface& link : links) {
    if ((address & link.mask) != (link.address & link.mask) || address == link.address) continue;
    const std::uint32_t host = address & ~link.mask;
    // /31 and /32 links have no network and broadcast addresses.
    if (~link.mask > 1 && (host == 0 || host == ~link.mask)) continue;
    return link;
  }
  return std::nullopt;
}

std::array<std::uint8_t, 28> ArpRequest(const ArpInterface& from, std::uint32_t target) {
  std::array<std::uint8_t, 28> packet{};
  PutU16(&packet[0], ARPHRD_ETHER);
  PutU16(&packet[2], ETH_P_IP);
  packet[4] = 6;
  packet[5] = 4;
  PutU16(&packet[6], kArpRequestCode);
  std::copy(from.mac.begin(), from.mac.end(), &packet[8]);
  PutU32(&packet[14], from.address);
  // The target's link-layer address (18 to 23) is what is asked for: zeros.
  PutU32(&packet[24], target);
  return packet;
}

std::optional<std::uint32_t> ArpSender(std::string_view packet) {
  if (packet.size() < 28 || U16(packet.substr(0)) != ARPHRD_ETHER ||
      U16(packet.substr(2)) != ETH_P_IP || packet[4] != 6 || packet[5] != 4)
    return std::nullopt;
  const std::uint16_t operation = U16(packet.substr(6));
  if (operation != kArpRequestCode && operation != kArpReplyCode) return std::nullopt;
  const std::string_view senderMac = packet.substr(8, 6);
  if (std::all_of(senderMac.begin(), senderMac.end(), [](char c) { return c == 0; }))
    return std::nullopt;
  const std::uint32_t sender = U32(packet.substr(14));
  // An address probe (RFC 5227) names no sender.
  if (sender == 0) return std::nullopt;
  return sender;
}

std::optional<std::chrono::milliseconds> ArpAttemptTime(int attempt, std::size_t addresses) {
  if (attempt < 0 || attempt >= kArpAttempts) return std::nullopt;
  // Every 25 ms for half a second, for replies that are lost or late, then every 100 ms.
  const long long quick = attempt < 20 ? 25LL * attempt : 500 + 100LL * (attempt - 20);
  const long long paced =
      static_cast<long long>(attempt) * static_cast<long long>(addresses) * 1000 /
      static_cast<long long>(kArpRequestsPerSecond);
  return std::chrono::milliseconds(std::max(quick, paced));
}

std::unique_ptr<LinkProbe> StartLinkProbe(const std::vector<std::uint32_t>& addresses) {
  const std::vector<ArpInterface> links = ArpInterfaces();
  std::vector<Target> targets;
  for (const std::uint32_t address : addresses) {
    if (const auto link = LinkOf(address, links)) targets.push_back({address, *link, 0, false});
  }
  if (targets.empty()) return nullptr;
  const int socket =
      ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ARP));
  if (socket < 0) return nullptr;  // not permitted: the neighbour table alone tells
  return std::make_unique<ArpProbe>(socket, std::move(targets));
}
