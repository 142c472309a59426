#pragma once

#include "cli/checknotifications.h"
#include "cli/filechange.h"
#include "cli/historyrunner.h"
#include "cli/networksource.h"
#include "cli/options.h"
#include "cli/report.h"
#include "engine/checkengine.h"
#include "engine/strangerwatch.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// How the results leave the program.
struct OutputSettings {
  bool colour = false;    ///< colour the table's states
  bool progress = false;  ///< show progress on standard error
};

/// Runs lanterix-check's checks on the event loop: one check, or one every --watch
/// seconds; writes each check's results and transcript where the options say, and records
/// it under --history; ends the event loop with the exit status. SIGINT, SIGTERM and
/// SIGHUP reach it through Interrupt().
///
/// With --watch it is meant to run for months: the description file is read again when
/// it has changed (a file gone wrong is reported once, and the hosts read before are
/// checked); results that cannot be written are reported and written again after the
/// next check. Only a first check that cannot be written ends the program.
class CheckRunner final : public QObject {
  Q_OBJECT

public:
  /// fileWatch, when given, watches the description file the network was read from;
  /// notifications, when given, get the changes the history announces.
  CheckRunner(CheckOptions options, NetworkDescription network,
              std::optional<FileChangeWatch> fileWatch, ToolPaths tools, int jobs,
              OutputSettings output, VendorLookup vendorOf,
              std::unique_ptr<CheckNotifications> notifications = nullptr);

  /// Starts the first check.
  void Begin();
  /// Ends at once: the check in progress is stopped, its interpreters killed, and the
  /// event loop ends when they have exited.
  void Interrupt(int signal);
  /// True when the program ends because standard output's reader has gone.
  bool EndsByBrokenPipe() const { return brokenPipe_; }

  /// Told of the end of every check: its report (nullptr when it ended without results)
  /// and when it ended. --listen serves what it is told.
  using CheckEnded =
      std::function<void(const CheckReport* report, std::chrono::system_clock::time_point ended)>;
  void OnCheckEnded(CheckEnded listener) { checkEnded_ = std::move(listener); }
  /// Reads the description file again, changed or not (SIGHUP under --listen): now while
  /// no check runs, else before the next one. A file gone wrong is reported and the hosts
  /// read before are checked.
  void ReadFileAgain();

private:
  using Clock = std::chrono::steady_clock;

  void StartRound();
  void ReadFileAgainIfChanged();
  void LoadFileAgain();
  void WaitForNextRound();
  void RoundFinished();
  void RoundFailed();
  void ContinueOrFinish(int status);
  void ShowProgress(int done, int planned, const QString& current);
  void ClearProgress();
  /// Each writes its part of a finished check; false (after a message) when it could not.
  /// announced: the comings and goings of the history, when it is kept and usable.
  bool WriteTranscript();
  bool WriteResults(const CheckReport& report,
                    const std::optional<std::vector<HostChange>>& announced);
  /// The hosts whose state or presence changed since the last round, then those that came
  /// or went as the history announced it (under --history), each line marked with its
  /// kind, and the round's summary line.
  bool PrintChanges(const CheckReport& report,
                    const std::optional<std::vector<HostChange>>& announced, bool withSummary);
  /// Why columns have no values, on standard error.
  void ReportNotes(const CheckReport& report);
  void Finish(int status);
  /// Writes text to standard output; false (after a message) when it cannot.
  bool Print(const std::string& text);
  void StopAfterBrokenPipe();
  /// Under --strangers: what the watch saw (the neighbour table over the last `within`,
  /// and what the listener heard) recorded in the history; the announced changes.
  std::optional<std::vector<HostChange>> WatchStrangers(std::chrono::milliseconds within,
                                                        HistoryTime at, CheckReport* report);
  /// Between the rounds of --watch --strangers: what the listener heard, announced at once.
  void AnnounceHeard();
  /// Prints the lines of announced changes, runs their commands and hands them on.
  void Announce(const std::vector<HostChange>& changes);

  CheckOptions options_;
  NetworkDescription network_;
  std::optional<FileChangeWatch> fileWatch_;
  ToolPaths tools_;
  int jobs_;
  OutputSettings output_;
  VendorLookup vendorOf_;
  CheckEngine engine_;
  std::unique_ptr<CheckHistory> history_;  ///< under --history
  std::unique_ptr<CheckNotifications> notifications_;  ///< under --notify, --notify-file
  std::unique_ptr<StrangerWatch> strangers_;  ///< under --strangers; it listens under --watch
  QTimer nextRound_;
  Clock::time_point roundBegan_;
  Clock::time_point nextRoundAt_;
  std::chrono::system_clock::time_point roundStarted_;
  std::optional<CheckReport> previous_;
  std::optional<int> lastStatus_;  ///< of the last check that ended
  bool hostsChanged_ = false;      ///< since the last check, by a file read again
  bool progressShown_ = false;
  bool brokenPipe_ = false;
  bool interrupted_ = false;
  bool finishing_ = false;
  bool readFileAgain_ = false;  ///< asked for during a check
  CheckEnded checkEnded_;
};
