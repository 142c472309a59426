#include "model/neighbourdump_linux.h"

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A reply too large for one read comes in several.
constexpr std::size_t kReadSize = 65536;

template <typename T>
T ReadAs(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

void ForEachNeighbourMessage(std::string_view messages,
                             const std::function<void(std::string_view payload)>& take,
                             bool& done) {
  while (messages.size() >= sizeof(nlmsghdr)) {
    const auto header = ReadAs<nlmsghdr>(messages.data());
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > messages.size()) break;
    if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
      done = true;
      break;
    }
    if (header.nlmsg_type == RTM_NEWNEIGH)
      take(messages.substr(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN));
    messages.remove_prefix(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), messages.size()));
  }
}

void ForEachNeighbourAttribute(
    std::string_view payload,
    const std::function<void(unsigned short type, std::string_view value)>& take) {
  for (std::size_t at = NLMSG_ALIGN(sizeof(ndmsg)); at + sizeof(rtattr) <= payload.size();) {
    const auto attribute = ReadAs<rtattr>(payload.data() + at);
    if (attribute.rta_len < sizeof(rtattr) || at + attribute.rta_len > payload.size()) break;
    take(attribute.rta_type, payload.substr(at + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0)));
    at += RTA_ALIGN(attribute.rta_len);
  }
}

bool DumpNeighbourTable(unsigned char family,
                        const std::function<void(std::string_view payload)>& take) {
  const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (socket < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{socket};
  // The kernel answers at once; the bound only keeps a check from hanging should it not.
  const timeval bound{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  struct {
    nlmsghdr header;
    ndmsg neighbour;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.neighbour.ndm_family = family;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0)
    return false;
  std::string buffer(kReadSize, '\0');
  for (bool done = false; !done;) {
    const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    ForEachNeighbourMessage(std::string_view(buffer.data(), static_cast<std::size_t>(got)), take,
                            done);
  }
  return true;
}
