#include "wake/magicpacket.h"

#include "model/text.h"

#include <cstddef>
#include <initializer_list>
#include <optional>

namespace {

constexpr std::size_t kMacBytes = 6;
constexpr int kMacRepeats = 16;
constexpr std::size_t kLongestQuote = 40;

/// Pairs of hex digits separated by one separator, '-' or ':' (the same throughout), when
/// the text holds one of the counts of pairs allowed.
std::optional<std::string> HexPairs(std::string_view text,
                                    std::initializer_list<std::size_t> counts) {
  const std::size_t pairs = (text.size() + 1) / 3;
  bool countAllowed = false;
  for (const std::size_t count : counts) countAllowed = countAllowed || count == pairs;
  if (!countAllowed || text.size() != pairs * 3 - 1) return std::nullopt;
  const char separator = text.size() > 2 ? text[2] : '-';
  if (separator != '-' && separator != ':') return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::size_t at = i * 3;
    const int high = HexDigitValue(text[at]);
    const int low = HexDigitValue(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    if (i + 1 < pairs && text[at + 2] != separator) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

/// The text in quotes for a message: shortened, control characters shown as '?', so a
/// stray byte from a file cannot upset the terminal that shows the message.
std::string Quoted(std::string_view text) {
  std::string shown;
  for (const char c : text.substr(0, kLongestQuote)) {
    const auto code = static_cast<unsigned char>(c);
    shown.push_back(code < 32 || code == 127 ? '?' : c);
  }
  if (text.size() > kLongestQuote) shown += "...";
  return "\"" + shown + "\"";
}

BytesOrError Refused(std::string error) { return {{}, std::move(error)}; }

}  // namespace

BytesOrError ParseMacAddress(std::string_view text) {
  const std::optional<std::string> bytes = HexPairs(text, {kMacBytes});
  if (!bytes) {
    return Refused(Quoted(text) + " is no MAC address: write six pairs of hex digits separated "
                   "by dashes or colons, like aa-bb-cc-dd-ee-ff");
  }
  if ((static_cast<unsigned char>(bytes->front()) & 1) != 0) {
    return Refused(Quoted(text) + " is a group (multicast or broadcast) address, which no "
                   "network card has");
  }
  if (bytes->find_first_not_of('\0') == std::string::npos) {
    return Refused(Quoted(text) + " is no network card's address");
  }
  return {*bytes, {}};
}

BytesOrError ParseSecureOnPassword(std::string_view text) {
  const std::optional<std::string> bytes = HexPairs(text, {4, 6});
  if (!bytes) {
    return Refused(Quoted(text) + " is no SecureOn password: write four or six pairs of hex "
                   "digits separated by dashes or colons, like 01-23-45-67-89-ab");
  }
  return {*bytes, {}};
}

BytesOrError MagicPacket(std::string_view mac, std::string_view password) {
  BytesOrError card = ParseMacAddress(mac);
  if (!card.error.empty()) return card;
  BytesOrError secret;
  if (!password.empty()) {
    secret = ParseSecureOnPassword(password);
    if (!secret.error.empty()) return secret;
  }
  std::string packet(kMacBytes, '\xff');
  for (int i = 0; i < kMacRepeats; ++i) packet += card.bytes;
  packet += secret.bytes;
  return {packet, {}};
}
