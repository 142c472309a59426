#include "wake/broadcastsocket.h"

#ifdef _WIN32
#include "model/win32text.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <system_error>
#endif

namespace {

#ifdef _WIN32
using SocketHandle = SOCKET;
using PayloadSize = int;
constexpr SocketHandle kNoSocket = INVALID_SOCKET;

// Winsock counts its users: every socket holds it while it lives.
void StartSockets() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}
void StopSockets() { WSACleanup(); }
// Not inherited by the interpreter processes a check starts meanwhile.
SocketHandle OpenUdpSocket() {
  return WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}
int LastSocketError() { return WSAGetLastError(); }
void CloseSocket(SocketHandle handle) { closesocket(handle); }

std::string SocketErrorText(int code) { return SystemErrorText(static_cast<unsigned long>(code)); }
#else
using SocketHandle = int;
using PayloadSize = std::size_t;
constexpr SocketHandle kNoSocket = -1;

void StartSockets() {}
void StopSockets() {}
SocketHandle OpenUdpSocket() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP); }
int LastSocketError() { return errno; }
void CloseSocket(SocketHandle handle) { ::close(handle); }
std::string SocketErrorText(int code) { return std::system_category().message(code); }
#endif

SocketHandle Handle(std::uintptr_t stored) { return static_cast<SocketHandle>(stored); }

sockaddr_in SocketAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr.s_addr = htonl(address);
  socketAddress.sin_port = htons(port);
  return socketAddress;
}

std::string Failed(const char* call) {
  return std::string(call) + ": " + SocketErrorText(LastSocketError());
}

}  // namespace

BroadcastSocket::BroadcastSocket(std::uint32_t localAddress, std::uint32_t interfaceIndex)
    : handle_(static_cast<std::uintptr_t>(kNoSocket)),
      localAddress_(localAddress),
      interfaceIndex_(interfaceIndex) {
  StartSockets();
  const SocketHandle handle = OpenUdpSocket();
  if (handle == kNoSocket) {
    openError_ = Failed("socket");
    return;
  }
  handle_ = static_cast<std::uintptr_t>(handle);
  const int on = 1;
  if (::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0) {
    openError_ = Failed("SO_BROADCAST");
    return;
  }
  const sockaddr_in local = SocketAddress(localAddress, 0);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    openError_ = Failed("bind");
    return;
  }
#ifdef _WIN32
  // The interface's number in network order, as IP_UNICAST_IF takes it for IPv4.
  const DWORD index = htonl(interfaceIndex);
  if (interfaceIndex != 0 &&
      ::setsockopt(handle, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index),
                   sizeof index) != 0)
    openError_ = Failed("IP_UNICAST_IF");
#endif
}

BroadcastSocket::~BroadcastSocket() {
  if (Handle(handle_) != kNoSocket) CloseSocket(Handle(handle_));
  StopSockets();
}

std::string BroadcastSocket::SendTo(std::uint32_t destination, std::uint16_t port,
                                    std::string_view payload) {
  if (!openError_.empty()) return openError_;
  const sockaddr_in remote = SocketAddress(destination, port);
#ifdef _WIN32
  const auto sent =
      ::sendto(Handle(handle_), payload.data(), static_cast<PayloadSize>(payload.size()), 0,
               reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
  if (sent < 0) return Failed("sendto");
#else
  // The interface goes with the datagram: IP_PKTINFO names it and the source address.
  iovec part{const_cast<char*>(payload.data()), payload.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = const_cast<sockaddr_in*>(&remote);
  message.msg_namelen = sizeof remote;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (interfaceIndex_ != 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(interfaceIndex_);
    info.ipi_spec_dst.s_addr = htonl(localAddress_);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
  }
  const ssize_t sent = ::sendmsg(Handle(handle_), &message, 0);
  if (sent < 0) return Failed("sendmsg");
#endif
  if (static_cast<std::size_t>(sent) != payload.size())
    return "sendto: sent only part of the packet";
  return {};
}
