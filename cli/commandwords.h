#pragma once

#include <string>
#include <string_view>
#include <vector>

/// A command line split into a program and its arguments, without a shell; or why it
/// cannot be.
struct CommandWords {
  std::vector<std::string> words;
  std::string error;  ///< empty when words holds the program and its arguments
};

/// Splits command as --on-change takes it: spaces and tabs separate words; a part in
/// single or double quotes belongs to its word with every character in it, the quotes
/// removed ('two words' and "it's" are one word each). Nothing else is special: no
/// variables, backslashes, wildcards or other shell syntax. A quote left open, or no word
/// at all, is an error.
CommandWords SplitCommandWords(std::string_view command);
