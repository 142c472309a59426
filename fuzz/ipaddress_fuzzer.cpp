// The address check and its number conversion against a slow model of the same rules,
// written here from the rules alone: each piece's value is accumulated digit by digit
// in a wide integer that saturates, so no length of input can overflow the model.

#include "check.h"
#include "model/ipaddress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr __int128 kSaturated = static_cast<__int128>(1) << 64;

int ModelDigit(char c) {
  const std::string digits = "0123456789abcdef";
  const std::string upper = "0123456789ABCDEF";
  for (int d = 0; d < 16; ++d) {
    if (c == digits[static_cast<std::size_t>(d)] || c == upper[static_cast<std::size_t>(d)]) {
      return d;
    }
  }
  return 99;
}

std::optional<std::int32_t> ModelStrToInt32(const std::string& piece) {
  if (piece.length() > 255) {
    return std::nullopt;
  }
  std::size_t i = 0;
  while (i < piece.length() && (piece[i] == ' ' || piece[i] == '\t')) {
    i += 1;
  }
  int sign = 1;
  if (i < piece.length() && piece[i] == '-') {
    sign = -1;
    i += 1;
  } else if (i < piece.length() && piece[i] == '+') {
    i += 1;
  }
  int radix = 10;
  if (piece.compare(i, 2, "0x") == 0 || piece.compare(i, 2, "0X") == 0) {
    radix = 16;
    i += 2;
  } else if (i < piece.length() && (piece[i] == '$' || piece[i] == 'x' || piece[i] == 'X')) {
    radix = 16;
    i += 1;
  } else if (i < piece.length() && piece[i] == '&') {
    radix = 8;
    i += 1;
  } else if (i < piece.length() && piece[i] == '%') {
    radix = 2;
    i += 1;
  }
  if (i == piece.length()) {
    return std::nullopt;  // no digit at all
  }
  __int128 magnitude = 0;
  for (; i < piece.length(); ++i) {
    const int digit = ModelDigit(piece[i]);
    if (digit >= radix) {
      return std::nullopt;
    }
    magnitude = magnitude * radix + digit;
    if (magnitude > kSaturated) {
      magnitude = kSaturated;
    }
  }
  const __int128 value = sign * magnitude;
  if (value < INT32_MIN || value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

bool ModelIsValidIPAddress(const std::string& text) {
  if (text.length() < 7) {
    return false;
  }
  std::string s = text;
  bool result = true;
  for (int k = 1; k <= 4; ++k) {
    // p: 1-based position of the first dot, 0 when there is none.
    std::size_t p = 0;
    for (std::size_t q = 1; q <= s.length(); ++q) {
      if (s[q - 1] == '.') {
        p = q;
        break;
      }
    }
    if (p == 0 && k < 4) {
      result = false;
      continue;
    }
    std::string piece;
    if (k == 4) {
      piece = s;
    } else {
      piece = s.substr(0, p - 1);
      s = s.substr(p);
    }
    const std::optional<std::int32_t> value = ModelStrToInt32(piece);
    if (!value.has_value() || *value < 0 || *value > 255) {
      result = false;
    } else if (k == 4 && (*value == 0 || *value == 255)) {
      result = false;
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  FUZZ_REQUIRE(StrToInt32(text) == ModelStrToInt32(text));
  FUZZ_REQUIRE(IsValidIPAddress(text) == ModelIsValidIPAddress(text));
  // The form handed to the tools is itself an address, and its own dotted decimal form.
  if (const std::optional<std::string> dotted = DottedDecimal(text)) {
    FUZZ_REQUIRE(DottedDecimal(*dotted) == dotted);
  }

  // Every piece between dots on its own, so short numbers get compared often too.
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('.', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string piece = text.substr(start, end - start);
    FUZZ_REQUIRE(StrToInt32(piece) == ModelStrToInt32(piece));
    start = end + 1;
  }
  return 0;
}
