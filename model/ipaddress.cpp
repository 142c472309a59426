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

std::optional<std::string> DottedDecimal(std::string_view text) {
  if (text.size() < 7) {
    return std::nullopt;
  }
  std::string dotted;
  std::string_view s = text;
  // The fourth part is all that follows the third dot, further dots included.
  for (int k = 1; k <= 4; ++k) {
    std::string_view piece = s;
    if (k < 4) {
      const std::size_t dot = s.find('.');
      if (dot == std::string_view::npos) {
        return std::nullopt;
      }
      piece = s.substr(0, dot);
      s.remove_prefix(dot + 1);
    }
    const std::optional<std::int32_t> value = StrToInt32(piece);
    if (!value || *value < 0 || *value > 255 || (k == 4 && (*value == 0 || *value == 255))) {
      return std::nullopt;
    }
    if (k > 1) dotted += '.';
    dotted += std::to_string(*value);
  }
  return dotted;
}

bool IsValidIPAddress(std::string_view text) {
  return DottedDecimal(text).has_value();
}
