#pragma once

#include "tools/commandplan.h"
#include "tools/interpreterprocess.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// One command of a check in its own fresh interpreter: starts the interpreter, writes
/// the command line, keeps the output in the chunks it was read in, and sees the command's
/// end. The end is the interpreter's prompt (a text that holds the working directory's
/// path) on the output's last line, but never the fresh interpreter's first prompt when a
/// command was written: that prompt may come before the command is even read, so the end
/// is the prompt that follows the command's output. A command that was not written (its
/// tool was not located) ends at the first prompt. The output is seen as one stream, so a
/// prompt split between two reads is still seen.
class CommandRun {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kReadBufferSize = 65536;
  /// A command still running after this long is stopped and the check goes on. Windows
  /// ping may take four times 4 s, nslookup several 2 s tries.
  static constexpr std::chrono::seconds kTimeLimit{60};
  /// How the chunk begins that a run adds when it stops its command; it ends the run.
  static constexpr std::string_view kStoppedNote = "*** The command";

  /// cwd: the working directory's path, which the interpreter's prompt holds.
  CommandRun(const PlannedCommand& command, std::string cwd);

  /// Starts the interpreter and writes the command line. Throws InterpreterStartError.
  void Start(IInterpreterProcess& process, Clock::time_point now);
  /// Reads what the interpreter printed and sees whether the command has ended, has run
  /// too long, or lost its interpreter; the interpreter is killed when it has ended.
  void Poll(IInterpreterProcess& process, Clock::time_point now);

  bool Started() const { return started_; }
  bool Ended() const { return ended_; }
  const PlannedCommand& Command() const { return command_; }
  /// The output in the chunks it was read in, the stopped note last where there is one.
  const std::vector<std::string>& Chunks() const { return chunks_; }
  /// Frees the output once it has gone into the transcript.
  void ReleaseOutput() { std::vector<std::string>().swap(chunks_); }

private:
  void Add(std::string chunk);
  void Scan(std::string_view text);
  void Stop(IInterpreterProcess& process, const std::string& note);

  PlannedCommand command_;
  std::string cwd_;
  bool started_ = false;
  bool ended_ = false;
  Clock::time_point startedAt_{};
  std::vector<std::string> chunks_;
  // Positions count the bytes of the output, the chunks one after another.
  std::size_t outputSize_ = 0;
  std::size_t firstPromptEnd_ = std::string::npos;  // npos until the first prompt was seen
  // The output's last line so far: its tail (enough to find the path in what comes
  // next), and whether it holds the path after the first prompt.
  std::string lineTail_;
  bool promptOnLine_ = false;
};
