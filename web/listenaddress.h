#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Where a server listens: an IPv4 address or an IPv6 address (without brackets), and a
/// port (0: one the system picks).
struct ListenAddress {
  std::string address = "127.0.0.1";
  unsigned short port = 0;
};

/// "[ADDRESS:]PORT": "9775" (loopback only, the safe default), "0.0.0.0:9775",
/// "192.168.1.5:9775", "[::1]:9775", "[::]:9775". nullopt, with error set to one line
/// saying why, for anything else (":9775" too, which other servers take to mean every
/// address: here an address that opens the port to the network is always written out).
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error);

/// The address as a URL's host and port: "127.0.0.1:9775", "[::1]:9775".
std::string HostAndPort(const ListenAddress& where);
