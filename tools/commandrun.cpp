#include "tools/commandrun.h"

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}  // namespace

CommandRun::CommandRun(const PlannedCommand& command, std::string cwd)
    : command_(command), cwd_(std::move(cwd)) {}

void CommandRun::Start(IInterpreterProcess& process, Clock::time_point now) {
  process.Start();
  started_ = true;
  startedAt_ = now;
  if (!command_.line.empty()) process.Write(command_.line);
}

void CommandRun::Poll(IInterpreterProcess& process, Clock::time_point now) {
  if (!started_ || ended_) return;
  // Asked before reading, so that everything a dead interpreter printed is read first.
  const bool running = process.IsRunning();
  // Made only when there is something to read: a step polls every running command.
  std::string buffer;
  while (process.BytesAvailable() > 0) {
    if (buffer.empty()) buffer.resize(kReadBufferSize - 1);
    const std::size_t read = process.Read(buffer.data(), buffer.size());
    if (read == 0) break;  // a process that reports bytes but gives none
    // The text ends at the first zero byte.
    const std::string_view text(buffer.data(), read);
    Add(std::string(text.substr(0, text.find('\0'))));
  }
  ended_ = promptOnLine_;
  if (ended_) {
    process.Terminate();
  } else if (!running) {
    Stop(process, std::string(kStoppedNote) + " interpreter ended before the command finished.");
  } else if (now - startedAt_ >= kTimeLimit) {
    Stop(process, std::string(kStoppedNote) + " did not finish within " +
                      std::to_string(kTimeLimit.count()) + " seconds and was stopped.");
  }
}

void CommandRun::Add(std::string chunk) {
  Scan(chunk);
  chunks_.push_back(std::move(chunk));
}

void CommandRun::Scan(std::string_view text) {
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
        if (command_.line.empty()) promptOnLine_ = true;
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

void CommandRun::Stop(IInterpreterProcess& process, const std::string& note) {
  process.Terminate();
  chunks_.push_back(note);
  ended_ = true;
}
