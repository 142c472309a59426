#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Everything the command interpreter printed during a check, as one text whose lines
/// are separated by CR LF. Line starts are kept as text is added, so Count and Line
/// cost O(1) however long the transcript grows.
class Transcript {
public:
  /// Empties the transcript.
  void Clear();
  /// Appends one chunk of output: a CR LF goes before it unless the text is empty or
  /// already ends with CR LF, and a CR LF always goes after it.
  void Add(std::string_view chunk);
  /// Number of lines; a text ending in CR LF does not count the empty piece after it.
  std::size_t Count() const;
  /// Line i (0-based, i < Count()) without its line break. Valid until the next change.
  std::string_view Line(std::size_t i) const;
  /// The whole text.
  const std::string& Text() const { return text_; }

private:
  std::string text_;
  std::vector<std::size_t> lineStarts_{0};  // start of every piece; the last may be empty
};
