#include "cli/commandwords.h"

CommandWords SplitCommandWords(std::string_view command) {
  CommandWords split;
  std::string word;
  bool inWord = false;
  char quote = '\0';  // the quote of the part being read, if any
  for (const char c : command) {
    if (quote != '\0') {
      if (c == quote) {
        quote = '\0';
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inWord) split.words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      inWord = true;
      if (c == '\'' || c == '"') {
        quote = c;
      } else {
        word += c;
      }
    }
  }
  if (quote != '\0') {
    split.error = std::string("a quote (") + quote + ") is left open";
    split.words.clear();
    return split;
  }
  if (inWord) split.words.push_back(std::move(word));
  if (split.words.empty()) split.error = "it names no program";
  return split;
}
