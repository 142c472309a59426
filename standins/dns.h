#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

/// The name a reverse lookup asks for: "4.3.2.1.in-addr.arpa" for 1.2.3.4.
std::string ReverseLookupName(std::uint32_t address);

/// A standard recursive query for the PTR records of name (dotted, no trailing dot).
std::vector<std::uint8_t> BuildPtrQuery(std::uint16_t id, std::string_view name);

/// A server's answer to a PTR query.
struct PtrAnswer {
  int rcode = 0;                    // 0 no error, 2 server failure, 3 no such name, 5 refused
  std::vector<std::string> names;   // PTR targets, without trailing dot, in answer order
};

/// Parses a DNS message received for the query with the given id and name. Returns
/// nullopt for anything that is not a well-formed response to that query (other id,
/// other question, truncated or looping name compression), which the caller ignores.
std::optional<PtrAnswer> ParsePtrResponse(std::span<const std::uint8_t> message,
                                          std::uint16_t id, std::string_view name);

/// The first IPv4 "nameserver" of a resolv.conf text, or nullopt when it names none.
std::optional<std::uint32_t> FirstNameserver(std::string_view resolvConf);

}  // namespace standin
