#include "model/dataerror.h"

#include "model/ipaddress.h"
#include "model/text.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kAddressColumn = 17;
constexpr std::size_t kAddressLastColumn = 31;
constexpr std::size_t kNameLastColumn = 15;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::size_t LeadingBlanks(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsBlank(text[n])) ++n;
  return n;
}

/// A run of characters between blanks, and the column (from 1) where it begins.
struct Word {
  std::string_view text;
  std::size_t column;
};

std::vector<Word> WordsOf(std::string_view line) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (true) {
    at += LeadingBlanks(line.substr(at));
    if (at >= line.size()) return words;
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    words.push_back({line.substr(at, end - at), at + 1});
    at = end;
  }
}

/// The first word of line that is a valid address.
std::optional<Word> FirstAddress(std::string_view line) {
  for (const Word& word : WordsOf(line))
    if (IsValidIPAddress(word.text)) return word;
  return std::nullopt;
}

/// Four numbers of 0 to 255 whose last is 0 or 255: a network's or broadcast address.
bool IsNetworkOrBroadcast(std::string_view text) {
  int last = -1;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    const std::optional<std::int32_t> value = StrToInt32(text.substr(0, dot));
    if (!value || *value < 0 || *value > 255) return false;
    last = *value;
    text.remove_prefix(std::min(dot + 1, text.size()));
  }
  return last == 0 || last == 255;
}

std::string AddressProblem(std::string_view found) {
  if (IsNetworkOrBroadcast(found))
    return QuotedText(found) + " is not a host's IPv4 address: its last number must be 1 to 254";
  return QuotedText(found) + " is not an IPv4 address";
}

/// What to do about the common slips that move an address out of its columns.
std::string HostLineHint(std::string_view line) {
  const std::optional<Word> address = FirstAddress(line);
  const std::size_t beforeAddress = address ? address->column - 1 : kAddressColumn - 1;
  if (line.substr(0, beforeAddress).find('\t') != std::string_view::npos)
    return "a tab stands where blanks are expected: the columns count a tab as one, so put "
           "blanks before the address to begin it in column 17";
  if (!address || address->column == kAddressColumn) return {};
  const std::vector<Word> words = WordsOf(line.substr(0, beforeAddress));
  const bool nameTooLong = !words.empty() && words.front().column <= kNameLastColumn &&
                           words.back().column + words.back().text.size() - 1 > kNameLastColumn;
  if (nameTooLong)
    return "the name is longer than its 15 columns: shorten it, so that the address begins in "
           "column 17";
  return "the address begins in column " + std::to_string(address->column) +
         ": move it to column 17 (columns 17 to 31 hold the address)";
}

std::string DnsLineHint(std::string_view line) {
  const std::string_view text = Trim(line);
  std::string upper(text.substr(0, 4));
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (upper == "DNS=") return "write DNS= in capital letters";
  if (upper.starts_with("DNS") && Trim(text.substr(3)).starts_with("="))
    return "write DNS= with no blank before the equals sign";
  return "the second line must name the DNS server: DNS= and its address, e.g. DNS=192.168.1.1";
}

}  // namespace

std::string DescribeDataError(std::string_view fileName, const DataError& error) {
  std::string text(fileName);
  if (error.line > 0) {
    text += ':' + std::to_string(error.line);
    if (error.column > 0) text += ':' + std::to_string(error.column);
  }
  text += ": " + error.problem;
  if (!error.hint.empty()) text += "; " + error.hint;
  return text;
}

DataError HostAddressError(std::string_view line, std::size_t lineNumber) {
  const std::string_view field = Columns(line, kAddressColumn, kAddressLastColumn);
  const std::string_view found = Trim(field);
  DataError error{lineNumber, kAddressColumn, {}, HostLineHint(line)};
  if (found.empty()) {
    error.problem = "no IPv4 address in columns 17 to 31";
  } else {
    error.column += LeadingBlanks(field);
    error.problem = AddressProblem(found);
  }
  return error;
}

DataError DnsLineError(std::string_view line, std::size_t lineNumber) {
  const std::size_t lead = LeadingBlanks(line);
  const std::string_view text = Trim(line);
  if (text.starts_with("DNS=")) {
    const std::string_view value = text.substr(4);
    const std::string_view found = Trim(value);
    if (found.empty()) return {lineNumber, lead + 5, "no address after DNS=", {}};
    return {lineNumber, lead + 5 + LeadingBlanks(value), AddressProblem(found), {}};
  }
  return {lineNumber, lead + 1,
          QuotedText(text) + " is not DNS= and the DNS server's IPv4 address",
          DnsLineHint(line)};
}

DataError AddressLineError(std::string_view line, std::size_t lineNumber) {
  const std::string_view found = Trim(line);
  const bool severalWords = WordsOf(found).size() > 1;
  return {lineNumber, LeadingBlanks(line) + 1, AddressProblem(found),
          severalWords ? "give one address a line" : std::string()};
}

DataError MissingDnsLineError() {
  return {0, 0, "the file ends before its DNS= line",
          "the second line must name the DNS server: DNS= and its address, e.g. "
          "DNS=192.168.1.1"};
}

std::string QuotedText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xf];
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}
