#pragma once

#include "cli/networksource.h"
#include "cli/options.h"
#include "cli/report.h"
#include "model/computer.h"
#include "engine/checkengine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

/// How the results leave the program.
struct OutputSettings {
  bool colour = false;    ///< colour the table's states
  bool progress = false;  ///< show progress on standard error
};

/// Runs lanterix-check's checks on the event loop: one check, or one every --watch
/// seconds; writes each check's results and transcript where the options say; ends the
/// event loop with the exit status. SIGINT and SIGTERM reach it through Interrupt().
class CheckRunner final : public QObject {
  Q_OBJECT

public:
  CheckRunner(CheckOptions options, NetworkDescription network, ToolPaths tools, int jobs,
              OutputSettings output, VendorLookup vendorOf);

  /// Starts the first check.
  void Begin();
  /// Ends at once: the check in progress is stopped, its interpreters killed, and the
  /// event loop ends when they have exited.
  void Interrupt(int signal);

private:
  void StartRound();
  void RoundFinished();
  void ShowProgress(int done, int planned, const QString& current);
  void ClearProgress();
  void WriteResults(const CheckReport& report);
  /// The hosts whose state changed since the last round, and the round's summary line.
  void ReportChanges(const CheckReport& report, bool withSummary);
  /// Why columns have no values, on standard error.
  void ReportNotes(const CheckReport& report);
  void Finish(int status);
  /// Writes text to standard output; false (after a message) when it cannot.
  bool Print(const std::string& text);

  CheckOptions options_;
  NetworkDescription network_;
  ToolPaths tools_;
  int jobs_;
  OutputSettings output_;
  VendorLookup vendorOf_;
  CheckEngine engine_;
  QTimer nextRound_;
  QElapsedTimer roundClock_;
  std::chrono::system_clock::time_point roundStarted_;
  std::optional<CheckReport> previous_;
  std::optional<int> lastStatus_;
  bool progressShown_ = false;
  bool failed_ = false;
  bool finishing_ = false;
};
