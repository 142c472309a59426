#pragma once

#include "model/computer.h"
#include "model/dataerror.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Hosts given as bare addresses, as fping takes them: on a command line, or one address a
// line. Each host is named by its address and has no description.

/// True when text is a list of addresses rather than a description file: its first line
/// that is neither blank nor a comment (#) is an address.
bool IsAddressList(std::string_view text);

/// The addresses of a list, one a line; blank lines and comments (#) are skipped. The
/// first line that is no address is returned as the error, and addresses stays empty.
std::optional<DataError> ReadAddressList(std::string_view text,
                                         std::vector<std::string>& addresses);

/// The hosts of addresses, in order, and the DNS server after them unless it is listed
/// (its state decides whether DNS names are read); an empty dnsServer adds none.
TComputers HostsOfAddresses(const std::vector<std::string>& addresses,
                            const std::string& dnsServer);
