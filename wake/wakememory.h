#pragma once

#include <functional>
#include <optional>
#include <string>

/// Something remembered of a host, looked up by the host's address as the description
/// file writes it: nullopt where nothing is. An empty function knows nothing.
using HostMemoryLookup = std::function<std::optional<std::string>(const std::string& address)>;

/// What waking a host may take from what earlier checks remembered of it (the history).
struct WakeMemory {
  HostMemoryLookup macAddress;  ///< the card's address, as arp printed it
  /// The SecureOn password (xx-xx-xx-xx[-xx-xx]) kept for a card, by its MAC address.
  std::function<std::optional<std::string>(const std::string& macAddress)> password;
  /// Keeps the SecureOn password given for the card with this MAC address for the next
  /// wake (an empty one: forgets it); an empty function keeps nothing.
  std::function<void(const std::string& macAddress, const std::string& password)> keepPassword;
};
