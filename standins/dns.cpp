#include "standins/dns.h"

#include "standins/inetaddr.h"

#include <algorithm>

namespace standin {

std::optional<std::uint32_t> FirstNameserver(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const auto skipBlanks = [&] {
      while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    };
    skipBlanks();
    if (!line.starts_with("nameserver") || line.size() == 10 || !blank(line[10])) continue;
    line.remove_prefix(10);
    skipBlanks();
    std::size_t length = 0;
    while (length < line.size() && !blank(line[length]) && line[length] != '#' &&
           line[length] != ';')
      ++length;
    // Only full dotted quads: resolv.conf holds addresses in that form.
    const std::string_view value = line.substr(0, length);
    if (std::count(value.begin(), value.end(), '.') != 3) continue;
    if (const auto address = ParseInetAddress(value)) return address;
  }
  return std::nullopt;
}

}  // namespace standin
