#include "model/ipaddress.h"

#include <cstddef>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kMaxNumberLength = 255;

/// Value of c as a digit of radix, or -1 when it is none.
int DigitValue(char c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < radix ? value : -1;
}

}  // namespace

std::optional<std::int32_t> StrToInt32(std::string_view text) {
  if (text.size() > kMaxNumberLength) {
    return std::nullopt;
  }
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int radix = 10;
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    radix = 16;
    pos += 2;
  } else if (!rest.empty()) {
    switch (rest.front()) {
      case '$': case 'x': case 'X': radix = 16; ++pos; break;
      case '&': radix = 8; ++pos; break;
      case '%': radix = 2; ++pos; break;
      default: break;
    }
  }
  if (pos == text.size()) {
    return std::nullopt;  // a sign or a prefix alone
  }
  // The magnitude may reach 2^31 for a negative number; stop as soon as it passes that,
  // so nothing ever wraps.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], radix);
    if (digit < 0) {
      return std::nullopt;
    }
    magnitude = magnitude * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) {
      return std::nullopt;
    }
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::uint32_t> IPAddressNumber(std::string_view text) {
  if (text.size() < 7) {
    return std::nullopt;
  }
  std::uint32_t address = 0;
  for (int k = 1; k <= 4; ++k) {
    const std::size_t end = k < 4 ? text.find('.') : text.size();
    if (end == std::string_view::npos) {
      return std::nullopt;
    }
    const std::optional<std::int32_t> value = StrToInt32(text.substr(0, end));
    if (!value || *value < 0 || *value > 255 || (k == 4 && (*value == 0 || *value == 255))) {
      return std::nullopt;
    }
    address = address << 8 | static_cast<std::uint32_t>(*value);
    text.remove_prefix(k < 4 ? end + 1 : end);
  }
  return address;
}

bool IsValidIPAddress(std::string_view text) { return IPAddressNumber(text).has_value(); }

std::string IPAddressText(std::uint32_t address) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) {
      text += '.';
    }
    text += std::to_string(address >> shift & 0xFF);
  }
  return text;
}

std::optional<std::string> DottedDecimal(std::string_view text) {
  const std::optional<std::uint32_t> address = IPAddressNumber(text);
  if (!address) {
    return std::nullopt;
  }
  return IPAddressText(*address);
}
