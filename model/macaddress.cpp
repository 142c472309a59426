#include "model/macaddress.h"

#include <cctype>

namespace {

std::string MacAddressWith(const std::string& macAddress, char separator) {
  // Six pairs of hex digits, separated by dashes or colons.
  constexpr std::size_t kLength = 17;
  if (macAddress.size() != kLength) return macAddress;
  std::string shown = macAddress;
  for (std::size_t i = 0; i < kLength; ++i) {
    const auto c = static_cast<unsigned char>(macAddress[i]);
    if (i % 3 == 2) {
      if (c != '-' && c != ':') return macAddress;
      shown[i] = separator;
    } else {
      if (!std::isxdigit(c)) return macAddress;
      shown[i] = static_cast<char>(std::tolower(c));
    }
  }
  return shown;
}

}  // namespace

std::string MacAddressInColonForm(const std::string& macAddress) {
  return MacAddressWith(macAddress, ':');
}

std::string MacAddressInDashForm(const std::string& macAddress) {
  return MacAddressWith(macAddress, '-');
}
