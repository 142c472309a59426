#include "cli/checkrunner.h"

#include "cli/atomicfile.h"
#include "cli/diagnostics.h"
#include "cli/formats.h"
#include "evaluation/checksummary.h"

#include <QCoreApplication>

namespace {

// Interpreters killed on an interrupt normally exit within milliseconds.
constexpr int kExitWaitMs = 3000;

}  // namespace

CheckRunner::CheckRunner(CheckOptions options, NetworkDescription network, ToolPaths tools,
                         int jobs, OutputSettings output, VendorLookup vendorOf)
    : options_(std::move(options)),
      network_(std::move(network)),
      tools_(std::move(tools)),
      jobs_(jobs),
      output_(output),
      vendorOf_(std::move(vendorOf)) {
  nextRound_.setSingleShot(true);
  connect(&nextRound_, &QTimer::timeout, this, &CheckRunner::StartRound);
  engine_.SetLinkEvidence(std::make_unique<SystemLinkEvidence>());
  connect(&engine_, &CheckEngine::finished, this, &CheckRunner::RoundFinished);
  connect(&engine_, &CheckEngine::progressChanged, this, &CheckRunner::ShowProgress);
  connect(&engine_, &CheckEngine::errorOccurred, this, [this](const QString& message) {
    ClearProgress();
    Complain(message.toStdString());
    // The engine gives up after a few failed starts in a row.
    if (!engine_.IsRunning()) Finish(kExitTrouble);
  });
}

void CheckRunner::Begin() { StartRound(); }

void CheckRunner::StartRound() {
  roundStarted_ = std::chrono::system_clock::now();
  roundClock_.start();
  CheckEngine::Settings settings;
  settings.jobs = jobs_;
  settings.skipNamesWhenDnsDown = true;
  try {
    if (engine_.Start(network_.hosts, tools_, network_.dnsServer, settings)) return;
    Complain(options_.file + ": lists no hosts");
  } catch (const std::exception& error) {
    Complain(error.what());
  }
  Finish(kExitTrouble);
}

void CheckRunner::ShowProgress(int done, int planned, const QString& current) {
  if (!output_.progress || !engine_.IsRunning()) return;
  std::fprintf(stderr, "\r\033[K[%d/%d] %s", done, planned, current.toLocal8Bit().constData());
  std::fflush(stderr);
  progressShown_ = true;
}

void CheckRunner::ClearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void CheckRunner::RoundFinished() {
  ClearProgress();
  const auto duration = std::chrono::duration<double>(roundClock_.nsecsElapsed() / 1e9);
  CheckReport report = MakeReport(network_.title, network_.dnsServer, network_.hosts,
                                  engine_.Results(), roundStarted_, duration, vendorOf_);
  report.notes = Summarize(network_.hosts, engine_.Results(), tools_, network_.dnsServer).notes;
  ReportNotes(report);
  if (options_.transcript) {
    try {
      WriteFileAtomically(*options_.transcript, engine_.transcript().Text());
    } catch (const FileWriteError& error) {
      Complain(error.what());
      failed_ = true;
    }
  }
  WriteResults(report);
  lastStatus_ = ExitStatusOf(report);
  previous_ = report;
  if (failed_ || !options_.watchSeconds) {
    Finish(failed_ ? kExitTrouble : *lastStatus_);
    return;
  }
  // The next round begins the interval after this one began, or at once when this one
  // took longer.
  const auto interval = static_cast<qint64>(*options_.watchSeconds * 1000);
  nextRound_.start(static_cast<int>(std::max<qint64>(interval - roundClock_.elapsed(), 0)));
}

void CheckRunner::WriteResults(const CheckReport& report) {
  const bool table = options_.format == ReportFormat::Table;
  const bool laterRound = previous_ && options_.watchSeconds;
  const bool toStdout = !options_.output;
  // A table on the terminal shows the first round whole, then what changed and a line
  // for each round.
  if (table && laterRound) ReportChanges(report, toStdout);
  if (!toStdout) {
    try {
      WriteFileAtomically(*options_.output, WriteReport(options_.format, report, {}));
    } catch (const FileWriteError& error) {
      Complain(error.what());
      failed_ = true;
    }
    return;
  }
  if (table && laterRound) return;
  // The rounds of --watch follow one another in one stream: JSON Lines, one CSV header.
  ReportLayout layout;
  layout.colour = output_.colour;
  layout.stream = options_.watchSeconds.has_value();
  layout.header = !laterRound;
  Print(WriteReport(options_.format, report, layout));
}

void CheckRunner::ReportChanges(const CheckReport& report, bool withSummary) {
  std::string lines;
  for (std::size_t n = 0; n < report.rows.size() && n < previous_->rows.size(); ++n) {
    const ReportRow& now = report.rows[n];
    const ReportRow& before = previous_->rows[n];
    if (now.state != before.state || now.present != before.present)
      lines += WatchChangeLine(std::chrono::system_clock::now(), now.name, now.address,
                               {before.state, before.present}, {now.state, now.present},
                               output_.colour);
  }
  if (withSummary) lines += SummaryLine(report);
  if (!lines.empty()) Print(lines);
}

void CheckRunner::ReportNotes(const CheckReport& report) {
  // Said once, and again only when it changes, so a long --watch keeps standard error short.
  if (previous_ && previous_->notes == report.notes) return;
  for (const std::string& note : report.notes) Complain(note);
}

bool CheckRunner::Print(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    Complain("cannot write to standard output");
    failed_ = true;
    return false;
  }
  return true;
}

void CheckRunner::Interrupt(int signal) {
  ClearProgress();
  nextRound_.stop();
  engine_.Stop();
  // After a finished round of --watch, being interrupted is the normal way to end.
  Finish(lastStatus_ && !failed_ ? *lastStatus_ : 128 + signal);
}

void CheckRunner::Finish(int status) {
  if (finishing_) return;
  finishing_ = true;
  // No interpreter or tool is left behind: wait (without blocking the loop) for the
  // killed interpreters to be gone; their tools die with them.
  auto* wait = new QTimer(this);
  QElapsedTimer waited;
  waited.start();
  connect(wait, &QTimer::timeout, this, [this, status, waited] {
    if (engine_.InterpretersAlive() == 0 || waited.elapsed() > kExitWaitMs)
      QCoreApplication::exit(status);
  });
  wait->start(5);
}
