#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// One step of reading UTF-8: the code point at a position, or U+FFFD and the length of
/// the ill-formed piece there (the longest start of a well-formed sequence, at least one
/// byte), so that each bad piece becomes exactly one replacement character, as in
/// Unicode's "substitution of maximal subparts" and Python's errors="replace".
struct Utf8Step {
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

/// Reads the character that starts at pos (pos < text.size()).
Utf8Step DecodeUtf8(std::string_view text, std::size_t pos);

/// The text with every ill-formed piece, and every character for which alsoReplace
/// holds, replaced by U+FFFD; all else is unchanged.
std::string ReplaceInUtf8(std::string_view bytes, bool (*alsoReplace)(char32_t));

/// The text with every ill-formed piece replaced by U+FFFD; well-formed text is unchanged.
std::string ValidUtf8(std::string_view bytes);

/// Columns a terminal gives the valid UTF-8 text: two for East Asian wide characters and
/// emoji, none for combining marks and zero-width characters, one for the rest. An
/// approximation of the terminal's own table, close enough to line up names in columns.
std::size_t DisplayWidth(std::string_view utf8);
