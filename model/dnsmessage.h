#pragma once

// DNS messages of reverse lookups (PTR queries), as the nslookup stand-in and the watch
// for strangers send and read them. Plain C++: what arrives from the network is checked
// at every byte.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The name a reverse lookup asks for: "4.3.2.1.in-addr.arpa" for 1.2.3.4.
std::string ReverseLookupName(std::uint32_t address);
/// The name a reverse lookup of an IPv6 address (network order) asks for: its 32 nibbles,
/// lowest first, then "ip6.arpa".
std::string ReverseLookupName(const std::array<std::uint8_t, 16>& address);

/// A standard recursive query for the PTR records of name (dotted, no trailing dot).
std::vector<std::uint8_t> BuildPtrQuery(std::uint16_t id, std::string_view name);

/// A server's answer to a PTR query.
struct PtrAnswer {
  int rcode = 0;                    // 0 no error, 2 server failure, 3 no such name, 5 refused
  std::vector<std::string> names;   // PTR targets, without trailing dot, in answer order
};

/// Parses a DNS message received for the query with the given id and name. Returns
/// nullopt for anything that is not a well-formed response to that query (other id,
/// other question, truncated or looping name compression, a name longer than DNS
/// allows), which the caller ignores.
std::optional<PtrAnswer> ParsePtrResponse(std::span<const std::uint8_t> message,
                                          std::uint16_t id, std::string_view name);

/// A name from the network as a host name may be written: only letters, digits, hyphens
/// and underscores in its labels, empty labels dropped, at most 253 characters (whole
/// labels); empty when nothing is left.
std::string PlainDnsName(std::string_view name);
