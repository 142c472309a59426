#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// A UDP socket bound to one of this machine's addresses (numbers as in model/ipaddress.h)
/// and allowed to broadcast, so that what it sends leaves by that address's interface.
/// Binding to the address, not to the device, needs no privilege.
class BroadcastSocket {
public:
  explicit BroadcastSocket(std::uint32_t localAddress);
  ~BroadcastSocket();
  BroadcastSocket(const BroadcastSocket&) = delete;
  BroadcastSocket& operator=(const BroadcastSocket&) = delete;

  /// Why the socket could not be made ready ("bind: Cannot assign requested address");
  /// empty when it is.
  const std::string& OpenError() const { return openError_; }

  /// Sends payload as one datagram; returns why it was not sent, or nothing.
  std::string SendTo(std::uint32_t destination, std::uint16_t port, std::string_view payload);

private:
  std::uintptr_t handle_;
  std::string openError_;
};
