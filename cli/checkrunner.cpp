#include "cli/checkrunner.h"

#include "model/atomicfile.h"
#include "cli/diagnostics.h"
#include "cli/formats.h"
#include "cli/historyformat.h"
#include "cli/signals.h"
#include "evaluation/checksummary.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>
#include <signal.h>

namespace {

// Interpreters killed on an interrupt normally exit within milliseconds.
constexpr int kExitWaitMs = 3000;
// The last check's messages may take a channel's whole time limit (10 s).
constexpr int kNotificationsWaitMs = 11000;
// QTimer counts in int milliseconds (at most 24.8 days): a longer wait is taken in steps.
constexpr std::chrono::milliseconds kLongestTimerStep = std::chrono::hours(24);

bool SameHost(const TComputer& a, const TComputer& b) {
  return a.Name == b.Name && a.IPAddress == b.IPAddress && a.Description == b.Description;
}

}  // namespace

CheckRunner::CheckRunner(CheckOptions options, NetworkDescription network,
                         std::optional<FileChangeWatch> fileWatch, ToolPaths tools, int jobs,
                         OutputSettings output, VendorLookup vendorOf,
                         std::unique_ptr<CheckNotifications> notifications)
    : options_(std::move(options)),
      network_(std::move(network)),
      fileWatch_(std::move(fileWatch)),
      tools_(std::move(tools)),
      jobs_(jobs),
      output_(output),
      vendorOf_(std::move(vendorOf)),
      notifications_(std::move(notifications)) {
  if (options_.history.file)
    history_ = std::make_unique<CheckHistory>(options_.history, options_.file);
  if (history_ && options_.strangers.watch) {
    strangers_ = std::make_unique<StrangerWatch>(options_.watchSeconds.has_value());
    if (!strangers_->WhyNotListening().empty())
      Complain(strangers_->WhyNotListening() +
               "; strangers are still seen in the neighbour table at each check");
    connect(strangers_.get(), &StrangerWatch::heard, this, &CheckRunner::AnnounceHeard);
  }
  nextRound_.setSingleShot(true);
  nextRound_.setTimerType(Qt::PreciseTimer);
  connect(&nextRound_, &QTimer::timeout, this, &CheckRunner::WaitForNextRound);
  engine_.SetLinkEvidence(std::make_unique<SystemLinkEvidence>());
  connect(&engine_, &CheckEngine::finished, this, &CheckRunner::RoundFinished);
  connect(&engine_, &CheckEngine::progressChanged, this, &CheckRunner::ShowProgress);
  connect(&engine_, &CheckEngine::errorOccurred, this, [this](const QString& message) {
    ClearProgress();
    Complain(message.toStdString());
    // The engine gives up after a few failed starts in a row while none runs; a later
    // round of --watch tries again.
    if (!engine_.IsRunning()) RoundFailed();
  });
}

void CheckRunner::Begin() { StartRound(); }

void CheckRunner::StartRound() {
  if (lastStatus_) ReadFileAgainIfChanged();
  roundStarted_ = std::chrono::system_clock::now();
  roundBegan_ = Clock::now();
  CheckEngine::Settings settings;
  settings.jobs = jobs_;
  settings.skipNamesWhenDnsDown = true;
  try {
    if (engine_.Start(network_.hosts, tools_, network_.dnsServer, settings)) return;
    Complain(options_.file + ": lists no hosts");
  } catch (const std::exception& error) {
    Complain(error.what());
  }
  RoundFailed();
}

void CheckRunner::ReadFileAgainIfChanged() {
  const bool asked = std::exchange(readFileAgain_, false);
  const bool changed = fileWatch_ && fileWatch_->Changed();
  if (asked || changed) LoadFileAgain();
}

void CheckRunner::ReadFileAgain() {
  if (!fileWatch_) return;  // addresses or standard input: nothing to read again
  if (engine_.IsRunning()) {
    readFileAgain_ = true;
    return;
  }
  fileWatch_->Changed();  // the file as it is now has been read
  LoadFileAgain();
}

void CheckRunner::LoadFileAgain() {
  // Said once: the file is looked at again only when it changes once more.
  StderrMessages messages(options_.file, " (still checking the hosts it listed before)");
  std::optional<NetworkDescription> network;
  try {
    network = LoadNetwork(options_, messages);
  } catch (const std::exception& error) {
    Complain(std::string(error.what()) + " (still checking the hosts it listed before)");
    return;
  }
  if (!network) return;
  hostsChanged_ = hostsChanged_ || !std::equal(network->hosts.begin(), network->hosts.end(),
                                               network_.hosts.begin(), network_.hosts.end(),
                                               SameHost);
  network_ = std::move(*network);
}

void CheckRunner::WaitForNextRound() {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextRoundAt_ - Clock::now());
  if (left.count() <= 0) {
    StartRound();
    return;
  }
  nextRound_.start(std::min(left, kLongestTimerStep));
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
  // The interpreters may have died of the same signal that interrupted the program, and
  // their check then looks finished: it was not, and nothing of it is written.
  if (const int signal = CaughtInterrupt()) {
    Interrupt(signal);
    return;
  }
  const auto duration = std::chrono::duration<double>(Clock::now() - roundBegan_);
  CheckReport report = MakeReport(network_.title, network_.dnsServer, network_.hosts,
                                  engine_.Results(), roundStarted_, duration, vendorOf_);
  report.notes = Summarize(network_.hosts, engine_.Results(), tools_, network_.dnsServer).notes;
  ReportNotes(report);
  std::optional<std::vector<HostChange>> announced;
  if (history_)
    announced = history_->Record(
        report, network_.hosts, engine_.Results(), std::chrono::system_clock::now(),
        notifications_ ? notifications_->Letters(network_.title, network_.dnsServer, roundStarted_)
                       : OutboxLetters{});
  if (announced && strangers_) {
    const auto within = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - roundBegan_);
    if (auto strangers = WatchStrangers(within, roundStarted_, &report))
      announced->insert(announced->end(), strangers->begin(), strangers->end());
  }
  const bool transcriptWritten = WriteTranscript();
  const bool resultsWritten = WriteResults(report, announced);
  // The commands run beside the next rounds, once the results are out.
  if (announced) history_->Announce(*announced, network_.title);
  if (announced && notifications_)
    notifications_->Announce(*announced, network_.title, network_.dnsServer, roundStarted_);
  if (checkEnded_) checkEnded_(&report, std::chrono::system_clock::now());
  previous_ = report;
  hostsChanged_ = false;
  ContinueOrFinish(transcriptWritten && resultsWritten ? ExitStatusOf(report) : kExitTrouble);
}

std::optional<std::vector<HostChange>> CheckRunner::WatchStrangers(
    std::chrono::milliseconds within, HistoryTime at, CheckReport* report) {
  return history_->RecordSightings(
      strangers_->Take(within), network_.hosts, at, options_.strangers.rules, vendorOf_, report,
      notifications_ ? notifications_->Letters(network_.title, network_.dnsServer, at)
                     : OutboxLetters{},
      NamerFor(options_.strangers, network_.dnsServer));
}

void CheckRunner::AnnounceHeard() {
  // During a round, what is heard waits for its end.
  if (engine_.IsRunning() || finishing_) return;
  const auto announced =
      WatchStrangers(std::chrono::milliseconds(0), std::chrono::system_clock::now(), nullptr);
  if (!announced || announced->empty()) return;
  if (options_.format == ReportFormat::Table && !options_.output) {
    std::string lines;
    for (const HostChange& change : *announced) lines += AnnouncedChangeLine(change, output_.colour);
    Print(lines);
  }
  Announce(*announced);
}

void CheckRunner::Announce(const std::vector<HostChange>& changes) {
  history_->Announce(changes, network_.title);
  if (notifications_)
    notifications_->Announce(changes, network_.title, network_.dnsServer,
                             std::chrono::system_clock::now());
}

void CheckRunner::RoundFailed() {
  if (checkEnded_) checkEnded_(nullptr, std::chrono::system_clock::now());
  ContinueOrFinish(kExitTrouble);
}

void CheckRunner::ContinueOrFinish(int status) {
  const bool first = !lastStatus_;
  lastStatus_ = status;
  if (finishing_) return;
  if (!options_.watchSeconds || (first && status == kExitTrouble)) {
    Finish(status);
    return;
  }
  // The next round begins the interval after this one began, or at once when this one
  // took longer.
  const auto interval = std::chrono::duration<double>(*options_.watchSeconds);
  nextRoundAt_ = roundBegan_ + std::chrono::duration_cast<Clock::duration>(interval);
  nextRound_.start(0);  // from the event loop: a round that failed at once never recurses
}

bool CheckRunner::WriteTranscript() {
  if (!options_.transcript) return true;
  try {
    WriteFileAtomically(*options_.transcript, engine_.transcript().Text());
    return true;
  } catch (const FileWriteError& error) {
    Complain(error.what());
    return false;
  }
}

bool CheckRunner::WriteResults(const CheckReport& report,
                               const std::optional<std::vector<HostChange>>& announced) {
  const bool laterRound = previous_ && options_.watchSeconds;
  const bool toStdout = !options_.output;
  // A table on the terminal shows the first round whole (and again for other hosts read
  // from a changed file), then what changed and a line for each round.
  const bool changesOnly =
      options_.format == ReportFormat::Table && laterRound && !hostsChanged_;
  const bool changesPrinted = !changesOnly || PrintChanges(report, announced, toStdout);
  if (!toStdout) {
    try {
      WriteFileAtomically(*options_.output, WriteReport(options_.format, report, {}));
      return changesPrinted;
    } catch (const FileWriteError& error) {
      Complain(error.what());
      return false;
    }
  }
  if (changesOnly) return changesPrinted;
  // The rounds of --watch follow one another in one stream: JSON Lines, one CSV header.
  ReportLayout layout;
  layout.colour = output_.colour;
  layout.stream = options_.watchSeconds.has_value();
  layout.header = !laterRound;
  return Print(WriteReport(options_.format, report, layout));
}

bool CheckRunner::PrintChanges(const CheckReport& report,
                               const std::optional<std::vector<HostChange>>& announced,
                               bool withSummary) {
  // What this check found changed, then what the history announces (came, went): each
  // line says its kind.
  std::string lines;
  for (std::size_t n = 0; n < report.rows.size() && n < previous_->rows.size(); ++n) {
    const ReportRow& now = report.rows[n];
    const ReportRow& before = previous_->rows[n];
    if (now.state != before.state || now.present != before.present)
      lines += WatchChangeLine(std::chrono::system_clock::now(), now.name, now.address,
                               {before.state, before.present}, {now.state, now.present},
                               output_.colour);
  }
  if (announced) {
    for (const HostChange& change : *announced) lines += AnnouncedChangeLine(change, output_.colour);
  }
  if (withSummary) lines += SummaryLine(report);
  return lines.empty() || Print(lines);
}

void CheckRunner::ReportNotes(const CheckReport& report) {
  // Said once, and again only when it changes, so a long --watch keeps standard error short.
  if (previous_ && previous_->notes == report.notes) return;
  for (const std::string& note : report.notes) Complain(note);
}

bool CheckRunner::Print(const std::string& text) {
  if (brokenPipe_) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  if (errno == EPIPE) {
    StopAfterBrokenPipe();
  } else {
    Complain(std::string("cannot write to standard output: ") + std::strerror(errno));
    std::clearerr(stdout);
  }
  return false;
}

// A reader that closed the pipe wants no more: the program ends quietly, as any program
// writing to a closed pipe does (main ends it by SIGPIPE once its interpreters are gone).
void CheckRunner::StopAfterBrokenPipe() {
  brokenPipe_ = true;
  interrupted_ = true;
  nextRound_.stop();
  engine_.Stop();
  Finish(128 + SIGPIPE);
}

void CheckRunner::Interrupt(int signal) {
  interrupted_ = true;
  ClearProgress();
  nextRound_.stop();
  engine_.Stop();
  if (history_) history_->StopCommands();
  // After a finished round of --watch, being interrupted is the normal way to end; for a
  // server (--listen) it always is.
  if (options_.listen) Finish(0);
  else Finish(lastStatus_ ? *lastStatus_ : 128 + signal);
}

void CheckRunner::Finish(int status) {
  if (finishing_) return;
  finishing_ = true;
  // No interpreter or tool is left behind: wait (without blocking the loop) for the
  // killed interpreters to be gone; their tools die with them.
  auto* wait = new QTimer(this);
  QElapsedTimer waited;
  waited.start();
  connect(wait, &QTimer::timeout, this, [this, wait, status, waited] {
    // --on-change's commands end within their own time limit.
    const bool commandsDone = !history_ || history_->CommandsPending() == 0;
    // The last check's messages go out unless the program was told to end.
    const bool notified = !notifications_ || interrupted_ || notifications_->Idle() ||
                          waited.elapsed() > kNotificationsWaitMs;
    if ((engine_.InterpretersAlive() == 0 || waited.elapsed() > kExitWaitMs) && commandsDone &&
        notified) {
      wait->stop();
      if (notifications_) notifications_->ReportUnsent();
      QCoreApplication::exit(status);
    }
  });
  wait->start(5);
}
