#include "engine/commandrun.h"

CommandRun::CommandRun(const PlannedCommand& command, std::string cwd)
    : command_(command), end_(std::move(cwd), !command.line.empty()) {}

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
  ended_ = end_.Ended();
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
  end_.Feed(chunk);
  chunks_.push_back(std::move(chunk));
}

void CommandRun::Stop(IInterpreterProcess& process, const std::string& note) {
  process.Terminate();
  chunks_.push_back(note);
  ended_ = true;
}
