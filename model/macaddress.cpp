#include "model/macaddress.h"

#include <cctype>

std::string MacAddressInColonForm(const std::string& macAddress) {
  // Six pairs of hex digits, separated by dashes or colons.
  constexpr std::size_t kLength = 17;
  if (macAddress.size() != kLength) return macAddress;
  std::string colons = macAddress;
  for (std::size_t i = 0; i < kLength; ++i) {
    const auto c = static_cast<unsigned char>(macAddress[i]);
    if (i % 3 == 2) {
      if (c != '-' && c != ':') return macAddress;
      colons[i] = ':';
    } else {
      if (!std::isxdigit(c)) return macAddress;
      colons[i] = static_cast<char>(std::tolower(c));
    }
  }
  return colons;
}
