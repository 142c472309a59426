#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/// Whole-number conversion used by the address check: leading blanks and tabs, an
/// optional sign, an optional radix prefix ($ x X 0x 0X hex, & octal, % binary), at
/// least one digit, nothing after. Fails (nullopt) on more than 255 characters and on
/// values that do not fit a signed 32-bit integer.
std::optional<std::int32_t> StrToInt32(std::string_view text);

/// True when text is a dotted IPv4 address as the description file must hold it.
bool IsValidIPAddress(std::string_view text);
