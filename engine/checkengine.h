#pragma once

#include "evaluation/hostresult.h"
#include "model/computer.h"
#include "engine/commandplan.h"
#include "engine/linkevidence.h"
#include "engine/sequencer.h"
#include "transcript/transcript.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

/// A check as a job of its own: owns the interpreter processes, the polling timer, the
/// transcript and the sequencer; is started with the host list and the located tools,
/// tells the world through signals, and evaluates the transcript when the last command
/// has ended. The main window, the headless program, tests and benchmarks drive it.
class CheckEngine final : public QObject {
  Q_OBJECT

public:
  struct Settings {
    /// Commands at once; 1 runs exactly one command after another.
    int jobs = 1;
    /// Leave out the lookups when the pings show the DNS server not alive (the names
    /// would not be read anyway). The window keeps them, so its console shows them.
    bool skipNamesWhenDnsDown = false;
    /// False: no lookups at all, only ping and arp (a quick look at a host, as while
    /// waiting for one to wake).
    bool lookUpNames = true;
  };

  explicit CheckEngine(QObject* parent = nullptr);
  ~CheckEngine() override;

  /// Starts a check of hosts (a copy is kept), stopping one in progress. Returns false,
  /// and changes nothing, when there are no hosts.
  bool Start(const TComputers& hosts, const ToolPaths& tools, const std::string& dnsServer,
             const Settings& settings);
  bool Start(const TComputers& hosts, const ToolPaths& tools, const std::string& dnsServer) {
    return Start(hosts, tools, dnsServer, Settings{});
  }
  /// Ends a check in progress: its interpreters are killed, nothing is evaluated. A note,
  /// when given, ends the transcript of a check that was running, saying why.
  void Stop(const std::string& note = {});

  bool IsRunning() const { return sequencer_.TimerEnabled(); }
  CommandSequencer::Progress Progress() const { return sequencer_.CurrentProgress(); }
  const Transcript& transcript() const { return transcript_; }
  /// The results of the last finished check, one per host.
  const HostResults& Results() const { return results_; }
  /// Interpreters started by this engine that have not exited yet.
  std::size_t InterpretersAlive() const { return sequencer_.InterpretersAlive(); }

  /// The interpreter program; empty means the platform's (InterpreterProgram()).
  void SetInterpreter(const std::string& program) { interpreter_ = program; }
  /// Where the evidence of hosts answering on the local link comes from (SystemLinkEvidence
  /// for real checks); none, the default, leaves every answeredOnLink false. Tests without
  /// a network of their own keep none, so nothing is asked beyond the commands' tools.
  void SetLinkEvidence(std::unique_ptr<ILinkEvidence> evidence) {
    linkEvidence_ = std::move(evidence);
  }
  /// For tests: where interpreters come from, and the clock that times commands.
  void SetProcessFactory(CommandSequencer::ProcessFactory factory);
  void SetClock(CommandSequencer::Clock clock) { sequencer_.now = std::move(clock); }
  /// Runs the event loop until the check in progress has ended (or was stopped), at most
  /// timeout long, without keeping the processor busy. Returns true when it ended.
  bool WaitForEnd(std::chrono::milliseconds timeout);
  /// Steps the check soon, from the event loop: for interpreters made by a factory, when
  /// they have printed something or exited.
  void StepSoon();

signals:
  /// The transcript grew or was cleared.
  void outputChanged();
  /// Commands done of planned, and the command running now.
  void progressChanged(int done, int planned, const QString& current);
  /// The check ended and Results() holds its evaluation.
  void finished();
  /// An interpreter could not be started (the message says why). The check tries again
  /// once one of its interpreters has exited, and ends after a few failures in a row
  /// while none runs.
  void errorOccurred(const QString& message);

private:
  void Step();
  void EndOfSequence();
  void PingsEnded();
  std::unique_ptr<IInterpreterProcess> NewInterpreter();
  void ReportProgress();
  /// Whether the DNS server's ping, given as its output, found the server alive.
  bool DnsServerAnswered(const std::vector<std::string>& pingOutput) const;

  Transcript transcript_;
  CommandSequencer sequencer_;
  QTimer timer_;
  TComputers hosts_;
  ToolPaths tools_;
  std::string dnsServer_;
  std::string cwd_;
  std::string interpreter_;
  HostResults results_;
  std::unique_ptr<ILinkEvidence> linkEvidence_;
  std::vector<bool> answeredOnLink_;  // read when the pings ended
  CommandSequencer::ProcessFactory factory_;
  bool stepping_ = false;
  bool stepQueued_ = false;
  bool finishedPending_ = false;
  std::size_t lastTranscriptSize_ = 0;
  std::size_t lastDone_ = static_cast<std::size_t>(-1);
  std::string lastCurrent_;
};
