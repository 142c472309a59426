#include "transcript/transcript.h"
#include "model/text.h"

void Transcript::Clear() {
  text_.clear();
  lineStarts_.assign(1, 0);
}

void Transcript::Add(std::string_view chunk) {
  const std::size_t oldSize = text_.size();
  if (!text_.empty() && !text_.ends_with(kLineBreak)) text_ += kLineBreak;
  text_ += chunk;
  text_ += kLineBreak;
  // Only the new bytes can hold new line breaks; start one byte early so that a CR
  // left at the old end and an LF at the start of the new text are seen together.
  const std::string_view text = text_;
  std::size_t pos = oldSize == 0 ? 0 : oldSize - 1;
  while ((pos = text.find(kLineBreak, pos)) != std::string_view::npos) {
    pos += kLineBreak.size();
    lineStarts_.push_back(pos);
  }
}

std::size_t Transcript::Count() const {
  return lineStarts_.back() == text_.size() ? lineStarts_.size() - 1 : lineStarts_.size();
}

std::string_view Transcript::Line(std::size_t i) const {
  const std::size_t start = lineStarts_[i];
  const std::size_t end =
      i + 1 < lineStarts_.size() ? lineStarts_[i + 1] - kLineBreak.size() : text_.size();
  return std::string_view(text_).substr(start, end - start);
}
