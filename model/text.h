#pragma once

#include <cstddef>
#include <string_view>

/// How the Windows tools and interpreter end a line, and so every line of a transcript.
inline constexpr std::string_view kLineBreak = "\r\n";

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
