#include "web/listenaddress.h"

#include <arpa/inet.h>

#include <charconv>

namespace {

std::optional<unsigned short> Port(std::string_view text) {
  unsigned port = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || problem != std::errc() || end != text.data() + text.size() || port > 65535)
    return std::nullopt;
  return static_cast<unsigned short>(port);
}

bool IsAddress(int family, const std::string& text) {
  unsigned char bytes[16];
  return ::inet_pton(family, text.c_str(), bytes) == 1;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  ListenAddress where;
  std::string_view portText = text;
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    where.address = std::string(text.substr(1, close == std::string_view::npos ? 0 : close - 1));
    if (close == std::string_view::npos || !IsAddress(AF_INET6, where.address)) {
      error = "'" + std::string(text) + "' is no [IPv6 address]:PORT";
      return std::nullopt;
    }
    portText = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    where.address = std::string(text.substr(0, colon));
    if (where.address.empty()) {
      error = "'" + std::string(text) + "' names no address: write 0.0.0.0" + std::string(text) +
              " to listen on every IPv4 address, or the port alone for loopback";
      return std::nullopt;
    }
    if (!IsAddress(AF_INET, where.address)) {
      error = "'" + where.address + "' is no IPv4 address (an IPv6 address goes in brackets)";
      return std::nullopt;
    }
    portText = text.substr(colon + 1);
  }
  const std::optional<unsigned short> port = Port(portText);
  if (!port) {
    error = "'" + std::string(portText) + "' is no port number (0 to 65535)";
    return std::nullopt;
  }
  where.port = *port;
  return where;
}

std::string HostAndPort(const ListenAddress& where) {
  const bool v6 = where.address.find(':') != std::string::npos;
  return (v6 ? "[" + where.address + "]" : where.address) + ":" + std::to_string(where.port);
}
