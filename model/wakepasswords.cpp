#include "model/wakepasswords.h"

#include "model/macaddress.h"
#include "model/secretfile.h"
#include <sstream>

namespace {

constexpr std::string_view kPurpose = "the SecureOn passwords";

}  // namespace

std::map<std::string, std::string> WakePasswordFile::Read() const {
  std::map<std::string, std::string> passwords;
  const std::optional<std::string> text = ReadSecretFileIfAny(path_, kPurpose);
  if (!text) return passwords;
  std::istringstream lines(*text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string card;
    std::string password;
    std::string more;
    if (!(words >> card >> password) || (words >> more)) {
      throw SecretFileError("Cannot read " + std::string(kPurpose) + " from \"" + path_ +
                            "\": line " + std::to_string(number) +
                            " is not a MAC address and a password");
    }
    passwords[MacAddressInColonForm(card)] = password;
  }
  return passwords;
}

std::optional<std::string> WakePasswordFile::Of(const std::string& macAddress) const {
  const std::map<std::string, std::string> passwords = Read();
  const auto found = passwords.find(MacAddressInColonForm(macAddress));
  if (found == passwords.end()) return std::nullopt;
  return found->second;
}

void WakePasswordFile::Keep(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> passwords = Read();
  const std::size_t before = passwords.size();
  for (const auto& [card, password] : changes) {
    if (password.empty()) {
      passwords.erase(MacAddressInColonForm(card));
    } else {
      passwords[MacAddressInColonForm(card)] = password;
    }
  }
  if (passwords.empty() && before == 0) return;  // no file made for nothing
  std::string text;
  for (const auto& [card, password] : passwords) text += card + " " + password + "\n";
  WriteSecretFile(path_, text, kPurpose);
}

std::string WakePasswordFileOf(const std::string& historyPath) {
  return historyPath + ".wake-passwords";
}
