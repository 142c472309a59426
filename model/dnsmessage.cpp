#include "model/dnsmessage.h"

#include <algorithm>
#include <cctype>


namespace {

constexpr std::uint16_t kTypePtr = 12;
constexpr std::uint16_t kClassIn = 1;
constexpr std::size_t kHeaderSize = 12;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

std::uint16_t Get16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

// Reads the possibly compressed name at pos; advances pos past it in the message.
std::optional<std::string> ReadName(std::span<const std::uint8_t> msg, std::size_t& pos) {
  std::string name;
  std::size_t wireLength = 1;  // the closing zero; a name holds at most 255 bytes on the wire
  std::size_t at = pos;
  bool jumped = false;
  int jumps = 0;
  while (true) {
    if (at >= msg.size()) return std::nullopt;
    const std::uint8_t length = msg[at];
    if ((length & 0xc0) == 0xc0) {
      if (at + 1 >= msg.size() || ++jumps > 32) return std::nullopt;
      if (!jumped) pos = at + 2;
      jumped = true;
      at = static_cast<std::size_t>(length & 0x3f) << 8 | msg[at + 1];
      continue;
    }
    if ((length & 0xc0) != 0) return std::nullopt;
    if (length == 0) {
      if (!jumped) pos = at + 1;
      return name;
    }
    wireLength += 1 + length;
    if (at + 1 + length > msg.size() || wireLength > 255) return std::nullopt;
    if (!name.empty()) name.push_back('.');
    name.append(reinterpret_cast<const char*>(msg.data() + at + 1), length);
    at += 1 + length;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string ReverseLookupName(std::uint32_t address) {
  return std::to_string(address & 0xff) + '.' + std::to_string((address >> 8) & 0xff) + '.' +
         std::to_string((address >> 16) & 0xff) + '.' + std::to_string(address >> 24) +
         ".in-addr.arpa";
}

std::string ReverseLookupName(const std::array<std::uint8_t, 16>& address) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name;
  for (auto byte = address.rbegin(); byte != address.rend(); ++byte) {
    name += kDigits[*byte & 0x0f];
    name += '.';
    name += kDigits[*byte >> 4];
    name += '.';
  }
  return name + "ip6.arpa";
}

std::vector<std::uint8_t> BuildPtrQuery(std::uint16_t id, std::string_view name) {
  std::vector<std::uint8_t> query;
  Put16(query, id);
  Put16(query, 0x0100);  // standard query, recursion desired
  Put16(query, 1);       // one question
  Put16(query, 0);
  Put16(query, 0);
  Put16(query, 0);
  while (!name.empty()) {
    const std::size_t dot = name.find('.');
    const std::string_view label = name.substr(0, dot);
    query.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(label.size(), 63)));
    query.insert(query.end(), label.begin(), label.begin() + std::min<std::size_t>(label.size(), 63));
    name = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  }
  query.push_back(0);
  Put16(query, kTypePtr);
  Put16(query, kClassIn);
  return query;
}

std::optional<PtrAnswer> ParsePtrResponse(std::span<const std::uint8_t> msg, std::uint16_t id,
                                          std::string_view name) {
  if (msg.size() < kHeaderSize || Get16(msg, 0) != id) return std::nullopt;
  const std::uint16_t flags = Get16(msg, 2);
  if (!(flags & 0x8000) || ((flags >> 11) & 0x0f) != 0) return std::nullopt;  // not a query response
  const std::uint16_t questions = Get16(msg, 4);
  const std::uint16_t answers = Get16(msg, 6);
  if (questions != 1) return std::nullopt;
  std::size_t pos = kHeaderSize;
  const auto question = ReadName(msg, pos);
  if (!question || !SameName(*question, name) || pos + 4 > msg.size()) return std::nullopt;
  if (Get16(msg, pos) != kTypePtr || Get16(msg, pos + 2) != kClassIn) return std::nullopt;
  pos += 4;

  PtrAnswer answer;
  answer.rcode = flags & 0x0f;
  for (std::uint16_t i = 0; i < answers; ++i) {
    if (!ReadName(msg, pos) || pos + 10 > msg.size()) return std::nullopt;
    const std::uint16_t type = Get16(msg, pos);
    const std::uint16_t rdLength = Get16(msg, pos + 8);
    pos += 10;
    if (pos + rdLength > msg.size()) return std::nullopt;
    if (type == kTypePtr) {
      std::size_t at = pos;
      const auto target = ReadName(msg, at);
      if (!target || at > pos + rdLength) return std::nullopt;
      answer.names.push_back(*target);
    }
    pos += rdLength;
  }
  return answer;
}

std::string PlainDnsName(std::string_view name) {
  constexpr std::size_t kLongest = 253;
  const auto plainCharacter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
  };
  std::string plain;
  std::string label;
  bool full = false;  // a label did not fit: the rest is left out, not patched together
  const auto endLabel = [&] {
    if (label.empty() || full) return label.clear();
    full = plain.size() + (plain.empty() ? 0 : 1) + label.size() > kLongest;
    if (!full) plain += (plain.empty() ? "" : ".") + label;
    label.clear();
  };
  for (const char c : name) {
    if (c == '.')
      endLabel();
    else if (plainCharacter(c))
      label += c;
  }
  endLabel();
  return plain;
}
