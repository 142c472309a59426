#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// A UDP socket bound to one of this machine's addresses (numbers as in model/ipaddress.h)
/// and allowed to broadcast. What it sends leaves by the interface numbered
/// interfaceIndex (0: wherever the system routes it): on Linux each datagram names it
/// (IP_PKTINFO), on Windows the socket does (IP_UNICAST_IF). Neither needs privilege,
/// unlike binding to the device.
class BroadcastSocket {
public:
  explicit BroadcastSocket(std::uint32_t localAddress, std::uint32_t interfaceIndex = 0);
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
  std::uint32_t localAddress_;
  std::uint32_t interfaceIndex_;
  std::string openError_;
};
