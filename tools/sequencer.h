#pragma once

#include "model/computer.h"
#include "tools/interpreterprocess.h"
#include "tools/transcript.h"

#include <functional>
#include <string>

/// How a command line hands an address to the interpreter. The Windows interpreter
/// treats & | < > ^ % " ( ) specially, so such an address is enclosed in double quotes;
/// our Linux interpreter treats them as plain characters and gets the address unchanged.
std::string QuoteForWindowsInterpreter(const std::string& argument);
/// The platform's choice (Windows: QuoteForWindowsInterpreter; Linux: unchanged).
std::string QuoteArgumentForInterpreter(const std::string& argument);

/// The check's command sequence: ping for every host, arp -a once, nslookup for every
/// host, each in a fresh interpreter, driven by a 20 ms timer that the owner runs while
/// TimerEnabled() is true, calling Tick() on each timeout.
class CommandSequencer {
public:
  static constexpr int kTimerIntervalMs = 20;
  static constexpr std::size_t kReadBufferSize = 65536;
  /// Failed interpreter starts in a row after which the check ends.
  static constexpr int kMaxFailedStarts = 3;

  /// hosts and the tool paths are the main window's own fields, read at each step.
  CommandSequencer(IInterpreterProcess& process, Transcript& transcript, const TComputers& hosts,
                   const std::string& pingPath, const std::string& arpPath,
                   const std::string& nslookupPath);

  /// The current directory's path as the interpreter's prompt shows it.
  std::function<std::string()> currentDirectory;
  /// Called once per check, after the last command ended and the timer was disabled.
  std::function<void()> onEndOfSequence;

  /// Starts a check (does nothing without hosts). Returns true when a check started.
  bool Run();
  /// One step of the state machine. Throws InterpreterStartError when the interpreter
  /// cannot be started.
  void Tick();
  /// Ends a check in progress: timer off, interpreter stopped, no evaluation.
  void Stop();

  bool TimerEnabled() const { return timerEnabled_; }
  /// The command line for the current step (exact bytes written to the interpreter).
  std::string CommandLine() const;

  // State as the main window knows it.
  std::string sCommand;
  int iHost = 0;
  bool bRunning = false;

private:
  void IssueCommand();
  void AwaitEnd();
  void CommandEnded();

  IInterpreterProcess& process_;
  Transcript& transcript_;
  const TComputers& hosts_;
  const std::string& pingPath_;
  const std::string& arpPath_;
  const std::string& nslookupPath_;
  bool timerEnabled_ = false;
  bool terminated_ = false;  // an interpreter we killed may not have exited yet
  int failedStarts_ = 0;
};
