#pragma once

#include "model/computer.h"
#include "tools/interpreterprocess.h"
#include "tools/transcript.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

/// The text enclosed in double quotes when it holds any of characters, else unchanged.
std::string EncloseInQuotesIfAny(const std::string& text, std::string_view characters);

/// How a command line hands an address to the interpreter. The Windows interpreter
/// treats & | < > ^ % " ( ) specially, so such an address is enclosed in double quotes;
/// our Linux interpreter treats them as plain characters and gets the address unchanged.
/// Both split at blanks and tabs, which a valid address may hold after a dot ("1. 2.3.4"),
/// so an address holding one is enclosed in double quotes on both.
std::string QuoteForWindowsInterpreter(const std::string& argument);
/// The platform's choice (Windows: QuoteForWindowsInterpreter; Linux: quoted only when
/// it holds a blank or a tab).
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
  /// A command still running after this long is stopped and the check goes on. Windows
  /// ping may take four times 4 s, nslookup several 2 s tries.
  static constexpr std::chrono::seconds kCommandTimeLimit{60};
  /// How the transcript line begins that the sequencer adds for a command it stopped;
  /// the evaluator takes it as the end of that command's run.
  static constexpr std::string_view kStoppedNote = "*** The command";

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  /// hosts and the tool paths are the main window's own fields, read at each step.
  CommandSequencer(IInterpreterProcess& process, Transcript& transcript, const TComputers& hosts,
                   const std::string& pingPath, const std::string& arpPath,
                   const std::string& nslookupPath);

  /// The current directory's path as the interpreter's prompt shows it.
  std::function<std::string()> currentDirectory;
  /// Called once per check, after the last command ended and the timer was disabled.
  std::function<void()> onEndOfSequence;
  /// The clock that times commands; tests put in their own.
  Clock now = std::chrono::steady_clock::now;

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
  void StartInterpreter();
  void TerminateInterpreter();
  bool CommandIsSkipped() const;
  bool PromptIsLastLine() const;
  /// Reads all available output; adds it to the transcript when keep, else drops it.
  void ReadAvailable(bool keep);

  IInterpreterProcess& process_;
  Transcript& transcript_;
  const TComputers& hosts_;
  const std::string& pingPath_;
  const std::string& arpPath_;
  const std::string& nslookupPath_;
  bool timerEnabled_ = false;
  bool terminated_ = false;  // an interpreter we killed may not have exited yet
  int failedStarts_ = 0;
  std::chrono::steady_clock::time_point commandIssued_;
};
