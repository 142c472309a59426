#pragma once

#include "transcript/commandend.h"
#include "engine/commandplan.h"
#include "engine/interpreterprocess.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// One command of a check in its own fresh interpreter: starts the interpreter, writes
/// the command line, keeps the output in the chunks it was read in, and sees the command's
/// end (CommandEndScanner), a time-out, or the loss of its interpreter.
class CommandRun {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kReadBufferSize = 65536;
  /// A command still running after this long is stopped and the check goes on. Windows
  /// ping may take four times 4 s, nslookup several 2 s tries.
  static constexpr std::chrono::seconds kTimeLimit{60};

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
  void Stop(IInterpreterProcess& process, const std::string& note);

  PlannedCommand command_;
  bool started_ = false;
  bool ended_ = false;
  Clock::time_point startedAt_{};
  std::vector<std::string> chunks_;
  CommandEndScanner end_;
};
