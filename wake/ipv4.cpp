#include "wake/ipv4.h"

#include "model/ipaddress.h"

std::optional<std::uint32_t> IPv4FromText(std::string_view text) {
  if (!IsValidIPAddress(text)) return std::nullopt;
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    const std::optional<std::int32_t> value = StrToInt32(text.substr(0, dot));
    if (!value) return std::nullopt;
    address = address << 8 | static_cast<std::uint32_t>(*value);
    text.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return address;
}

std::string IPv4Text(std::uint32_t address) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) text += '.';
    text += std::to_string(address >> shift & 0xFF);
  }
  return text;
}
