#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Whole-number conversion used by the address check: leading blanks and tabs, an
/// optional sign, an optional radix prefix ($ x X 0x 0X hex, & octal, % binary), at
/// least one digit, nothing after. Fails (nullopt) on more than 255 characters and on
/// values that do not fit a signed 32-bit integer.
std::optional<std::int32_t> StrToInt32(std::string_view text);

/// True when text is a dotted IPv4 address as the description file must hold it.
bool IsValidIPAddress(std::string_view text);

// As numbers, IPv4 addresses have their first byte most significant, whatever the
// machine's byte order: 10.77.1.5 is 0x0A4D0105.

/// The address text holds when IsValidIPAddress accepts it, as a number; else nullopt.
std::optional<std::uint32_t> IPAddressNumber(std::string_view text);

/// Dotted form of any address, for messages: "10.77.1.5".
std::string IPAddressText(std::uint32_t address);

/// The address as the check understands it, in plain dotted decimal ("10.9.9.10" for
/// "10.9.9.010", " 10.9.9.10" or "$a.9.9.10"): the form to hand to the tools, which would
/// read a leading 0 as octal. nullopt when IsValidIPAddress(text) is false.
std::optional<std::string> DottedDecimal(std::string_view text);
