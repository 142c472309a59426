#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

/// Parses an IPv4 address in the forms inet_aton accepts: one to four parts separated
/// by dots (a, a.b, a.b.c, a.b.c.d; the last part fills the remaining bytes), each part
/// decimal, octal with a leading 0, or hexadecimal with 0x/0X. The whole text must be
/// the address: no blanks, signs or trailing text. Returns the address in host order.
std::optional<std::uint32_t> ParseInetAddress(std::string_view text);

/// Dotted-decimal form of an address in host order.
std::string FormatIPv4(std::uint32_t address);

}  // namespace standin
