// The interpreter's command-line splitting. Properties: without double quotes the words
// are exactly the pieces between runs of blanks and tabs; with them, no word holds a
// quote, and the words hold every other character of the line except the blanks and
// tabs outside quotes, in order: & | < > % ^ ( ) and the rest stay plain text.

#include "check.h"
#include "standins/commandline.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitAtBlanks(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

/// The line without its quotes and without the blanks and tabs outside quotes.
std::string Kept(const std::string& line) {
  std::string kept;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted || (c != ' ' && c != '\t')) {
      kept += c;
    }
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = standin::SplitCommandLine(line);

  if (line.find('"') == std::string::npos) {
    FUZZ_REQUIRE(words == SplitAtBlanks(line));
  }
  std::string joined;
  for (const std::string& word : words) {
    FUZZ_REQUIRE(word.find('"') == std::string::npos);
    joined += word;
  }
  FUZZ_REQUIRE(joined == Kept(line));
  return 0;
}
