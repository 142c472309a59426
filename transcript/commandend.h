#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// How the chunk begins that a run adds when it stops its command; it ends the run.
inline constexpr std::string_view kStoppedNote = "*** The command";

/// Sees where one command's run ends in its fresh interpreter's output, fed as it is read.
/// The end is the interpreter's prompt (a text that holds the working directory's path) on
/// the output's last line, but never the fresh interpreter's first prompt when a command
/// was written: that prompt may come before the command is even read, so the end is the
/// prompt that follows the command's output. A command that was not written (its tool was
/// not located) ends at the first prompt. The output is seen as one stream, so a prompt or
/// a line break split between two reads is still seen.
class CommandEndScanner {
public:
  /// cwd: the working directory's path, which the prompt holds.
  CommandEndScanner(std::string cwd, bool commandWritten);

  /// Takes the next piece of output.
  void Feed(std::string_view text);
  /// Whether the output read so far ends the run.
  bool Ended() const { return promptOnLine_; }

private:
  std::string cwd_;
  bool commandWritten_;
  // Positions count the bytes of the output, the pieces one after another.
  std::size_t outputSize_ = 0;
  std::size_t firstPromptEnd_ = std::string::npos;  // npos until the first prompt was seen
  // The output's last line so far: its tail (enough to find the path in what comes
  // next), and whether it holds the path after the first prompt.
  std::string lineTail_;
  bool promptOnLine_ = false;
};
