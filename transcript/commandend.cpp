#include "transcript/commandend.h"

#include "model/text.h"

CommandEndScanner::CommandEndScanner(std::string cwd, bool commandWritten)
    : cwd_(std::move(cwd)), commandWritten_(commandWritten) {}

void CommandEndScanner::Feed(std::string_view text) {
  while (!text.empty()) {
    // A line break may be split between two reads: a CR at the end of the last one.
    const bool splitBreak = text.front() == '\n' && lineTail_.ends_with('\r');
    const std::size_t lineBreak = splitBreak ? 0 : text.find(kLineBreak);
    const std::size_t pieceSize = lineBreak == std::string_view::npos ? text.size() : lineBreak;
    const std::size_t keptBefore = lineTail_.size();
    const std::size_t tailStart = outputSize_ - keptBefore;
    lineTail_.append(text.substr(0, pieceSize));
    outputSize_ += pieceSize;
    // Look for the path in the new text and the few bytes before it that may begin it.
    const std::size_t from = keptBefore >= cwd_.size() ? keptBefore - cwd_.size() + 1 : 0;
    for (std::size_t at = lineTail_.find(cwd_, from); at != std::string::npos;
         at = lineTail_.find(cwd_, at + 1)) {
      const std::size_t position = tailStart + at;
      if (firstPromptEnd_ == std::string::npos) {
        firstPromptEnd_ = position + cwd_.size();
        // Nothing was written: the first prompt ends the step.
        if (!commandWritten_) promptOnLine_ = true;
      } else if (position >= firstPromptEnd_) {
        promptOnLine_ = true;
      }
    }
    if (lineTail_.size() > cwd_.size()) lineTail_.erase(0, lineTail_.size() - cwd_.size());
    if (lineBreak == std::string_view::npos) return;
    const std::size_t breakSize = splitBreak ? 1 : kLineBreak.size();
    outputSize_ += breakSize;
    text.remove_prefix(pieceSize + breakSize);
    lineTail_.clear();
    promptOnLine_ = false;
  }
}
