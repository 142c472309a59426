#pragma once

// Linux only: the one thing the watch for strangers sends, reverse lookups (PTR queries
// over UDP) of the strangers' addresses, asked of the description file's DNS server and of
// no other: the system's resolver and its configuration are never used.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Where the lookups go: an IPv4 address (its first byte most significant) and a port.
struct DnsServerAddress {
  std::uint32_t address = 0;
  std::uint16_t port = 53;
};

/// The file's DNS server as the address the lookups go to; none when the text is not an
/// IPv4 address (or is empty).
std::optional<DnsServerAddress> DnsServerOf(const std::string& text);

/// How long the lookups wait: each try this long, unanswered queries sent once more.
struct ReverseLookupTiming {
  std::chrono::milliseconds perTry{1000};
  int tries = 2;
};

/// What the server said of one address.
struct ReverseName {
  bool answered = false;  ///< it answered: a name, or that it has none
  std::string name;       ///< the first name it gave, as PlainDnsName keeps it; empty: none
};

/// Asks server for the names of the addresses (IPv4 or IPv6, as text): one PTR query each,
/// all at once from one socket connected to the server, so that nothing from another
/// address or port is read; an answer counts only when it is well formed and bears its
/// query's id and question. Queries still unanswered after a try are sent again, up to
/// the tries of timing; the whole takes at most tries * perTry. An address that is none
/// is not asked. The results are in the order of addresses.
std::vector<ReverseName> AskReverseNames(const DnsServerAddress& server,
                                         const std::vector<std::string>& addresses,
                                         const ReverseLookupTiming& timing = {});
