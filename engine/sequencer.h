#pragma once

#include "engine/commandplan.h"
#include "engine/commandrun.h"
#include "engine/interpreterprocess.h"
#include "transcript/transcript.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The check's command sequence: every planned command in a fresh interpreter, ping for
/// every host, then arp -a, then nslookup for every host. With one job the commands run
/// one after another in plan order. With more, the pings run side by side; the lookups
/// join them as soon as the DNS server's own ping has ended, and arp starts as soon as the
/// last ping has ended. Either way the transcript receives each command's output in plan
/// order, in the chunks it was read in, so it reads as if the commands had run one after
/// another. The owner runs a timer while TimerEnabled() is true and calls Tick() on each
/// timeout (and may call it sooner, when an interpreter has printed something).
class CommandSequencer {
public:
  static constexpr int kTimerIntervalMs = 20;
  /// Failed interpreter starts in a row, with no command running, after which the check
  /// ends. A start that fails while commands run waits for one of them to end instead.
  static constexpr int kMaxFailedStarts = 3;
  /// Interpreters started in one step at most: between steps, the output of those already
  /// running is read and ended commands make room, rather than all of them waiting for a
  /// thousand starts.
  static constexpr std::size_t kStartsPerTick = 32;

  using ProcessFactory = std::function<std::unique_ptr<IInterpreterProcess>()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  /// Where a check stands: commands ended of commands planned, and the command running
  /// (the earliest one, when several run).
  struct Progress {
    std::size_t done = 0;
    std::size_t planned = 0;
    std::string current;
  };

  /// newProcess makes the interpreter for one command.
  CommandSequencer(ProcessFactory newProcess, Transcript& transcript);
  ~CommandSequencer();
  CommandSequencer(const CommandSequencer&) = delete;
  CommandSequencer& operator=(const CommandSequencer&) = delete;

  /// The host whose ping the lookups wait for (the DNS server's: its state decides whether
  /// names can be read); unset, they wait for every ping. Read by Run.
  std::optional<std::size_t> lookupsAfterHost;
  /// Asked once, when that ping has ended, with its output in the chunks it was read in
  /// (empty when the plan has no such ping): false drops the nslookup commands (their
  /// names would not be read). Unset, they always run.
  std::function<bool(const std::vector<std::string>& pingOutput)> namesWanted;
  /// Called once per check, when the last ping has ended (its output may not be in the
  /// transcript yet).
  std::function<void()> onPingsEnded;
  /// Called once per check, after the last command ended and the timer was disabled.
  std::function<void()> onEndOfSequence;
  /// The clock that times commands; tests put in their own.
  Clock now = std::chrono::steady_clock::now;

  /// Starts a check of plan (does nothing for an empty plan), stopping one in progress:
  /// the transcript is cleared and no output of the old check reaches it. cwd is the
  /// working directory's path, which the interpreter's prompt holds; jobs is the most
  /// commands run at once (at least 1). Returns true when a check started.
  bool Run(std::vector<PlannedCommand> plan, const std::string& cwd, int jobs = 1);
  /// One step: reads every running command's output, moves finished ones into the
  /// transcript and starts the next ones. Throws InterpreterStartError when an
  /// interpreter cannot be started. The next start is then tried once an interpreter
  /// of this check has exited (a process or memory shortage may have passed with it), or
  /// on the next step when none runs; after kMaxFailedStarts in a row with none running
  /// the check ends.
  void Tick();
  /// Ends a check in progress: timer off, interpreters stopped, no evaluation.
  void Stop();

  bool TimerEnabled() const { return timerEnabled_; }
  /// The last step left commands unstarted that could have started: step again soon.
  bool MoreToStart() const { return moreToStart_; }
  Progress CurrentProgress() const;
  /// For each command whose output is in the transcript, in plan order, the line that
  /// ends it: the prompt that followed its output, or the note of a stopped command.
  const std::vector<std::size_t>& RunEnds() const { return runEnds_; }
  /// Interpreters that were started and have not exited yet (stopped ones included).
  std::size_t InterpretersAlive() const;

private:
  void ReapExited();
  void PollRunning();
  void MoveOutputToTranscript();
  void StartWhatMayStart();
  bool MayStart(std::size_t k) const;
  void Retire(std::size_t k);
  void DecideNames();
  void NotePingsEnded();
  bool PingsEnded() const { return pingsDone_ == firstArp_; }
  void AfterFailedStart();
  std::size_t InterpretersHeld() const { return running_ + stopped_.size(); }

  ProcessFactory newProcess_;
  Transcript& transcript_;
  std::vector<CommandRun> runs_;
  std::vector<std::unique_ptr<IInterpreterProcess>> processes_;  // one per running command
  std::vector<std::unique_ptr<IInterpreterProcess>> stopped_;    // killed, not yet exited
  std::vector<std::size_t> runEnds_;
  std::size_t jobs_ = 1;
  std::size_t unstarted_ = 0;   // no command before it waits to start
  std::size_t startedEnd_ = 0;  // no command from here on has started
  std::size_t moved_ = 0;       // the command whose output goes into the transcript now
  std::size_t movedChunks_ = 0;  // how many of its chunks are there already
  std::size_t running_ = 0;
  std::size_t done_ = 0;
  std::size_t pingsDone_ = 0;
  std::size_t firstArp_ = 0;  // plan index of the arp command; as many pings come before it
  std::optional<std::size_t> namesPing_;  // plan index of the ping the lookups wait for
  bool namesDecided_ = false;
  bool pingsEndNoted_ = false;
  bool moreToStart_ = false;
  bool timerEnabled_ = false;
  int failedStarts_ = 0;      // in a row, with no interpreter running
  bool startsWait_ = false;  // a start failed: the next waits for an interpreter to exit
};
