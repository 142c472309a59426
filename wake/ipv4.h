#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// IPv4 addresses here are numbers with the first byte most significant, whatever the
// machine's byte order: 10.77.1.5 is 0x0A4D0105.

/// A host's address as the description file holds it (checked by IsValidIPAddress, so the
/// same parts the file accepts), as a number; nullopt for anything the file refuses.
std::optional<std::uint32_t> IPv4FromText(std::string_view text);

/// Dotted form, for messages: "10.77.1.5".
std::string IPv4Text(std::uint32_t address);
