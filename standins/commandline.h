#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin {

/// Splits one interpreter input line into words: blanks and tabs separate words,
/// double quotes group (and are removed), an unclosed quote runs to the end of the line.
/// Every other character, & | < > % ^ ( ) and backslash included, is plain text. A word
/// made only of quotes ("") is an empty word.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace standin
