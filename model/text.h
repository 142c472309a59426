#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

/// How the Windows tools and interpreter end a line, and so every line of a transcript.
inline constexpr std::string_view kLineBreak = "\r\n";

/// The value of a hexadecimal digit, -1 for any other character.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Removes leading and trailing characters with codes 0 to 32.
inline std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

/// Columns first..last (1-based, inclusive) of line; a shorter line gives fewer.
inline std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

/// Calls take(line) for every line of text, in order: lines end at LF, CR LF or a lone CR,
/// and the text after the last line break is a line as well. The breaks are found with
/// memchr, which is what makes files of 100,000 hosts quick to read.
template <typename Take>
void ForEachLine(std::string_view text, Take&& take) {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t start = 0;
  std::size_t lf = text.find('\n');
  std::size_t cr = text.find('\r');
  while (true) {
    // Each search starts where the last one stopped, so no byte is looked at twice.
    if (lf < start) lf = text.find('\n', start);
    if (cr < start) cr = text.find('\r', start);
    const std::size_t end = std::min(lf, cr);
    if (end == npos) {
      take(text.substr(start));
      return;
    }
    take(text.substr(start, end - start));
    start = end == cr && lf == cr + 1 ? lf + 1 : end + 1;
  }
}
