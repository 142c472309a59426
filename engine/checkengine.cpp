#include "engine/checkengine.h"

#include "evaluation/evaluator.h"
#include "engine/qtinterpreterprocess.h"
#include "engine/toollocator.h"

#include <QEventLoop>
#include <QProcess>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#endif

CheckEngine::CheckEngine(QObject* parent)
    : QObject(parent), sequencer_([this] { return NewInterpreter(); }, transcript_) {
  timer_.setInterval(CommandSequencer::kTimerIntervalMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &CheckEngine::Step);
  sequencer_.onEndOfSequence = [this] { EndOfSequence(); };
  sequencer_.onPingsEnded = [this] { PingsEnded(); };
}

CheckEngine::~CheckEngine() {
  sequencer_.onEndOfSequence = nullptr;
  sequencer_.Stop();
}

void CheckEngine::SetProcessFactory(CommandSequencer::ProcessFactory factory) {
  factory_ = std::move(factory);
}

std::unique_ptr<IInterpreterProcess> CheckEngine::NewInterpreter() {
  if (factory_) return factory_();
  auto process = std::make_unique<QtInterpreterProcess>();
  process->program = interpreter_;
  // Output and the interpreter's exit are handled when they happen; the timer remains the
  // steady poll behind them.
  connect(&process->process(), &QProcess::readyReadStandardOutput, this, &CheckEngine::StepSoon);
  connect(&process->process(), &QProcess::finished, this, &CheckEngine::StepSoon);
  return process;
}

bool CheckEngine::Start(const TComputers& hosts, const ToolPaths& tools,
                        const std::string& dnsServer, const Settings& settings) {
  std::vector<PlannedCommand> plan = PlanCheck(hosts, tools);
  if (plan.empty()) return false;
  hosts_ = hosts;
  tools_ = tools;
  dnsServer_ = dnsServer;
  // The prompt holds the working directory in the interpreter's own bytes.
  cwd_ = InterpreterText(WorkingDirectory());
  results_.clear();
  sequencer_.lookupsAfterHost = DnsServerHost(hosts_, dnsServer_);
  sequencer_.namesWanted = nullptr;
  if (!settings.lookUpNames) {
    sequencer_.namesWanted = [](const std::vector<std::string>&) { return false; };
    tools_.nslookup.clear();  // nor are names read
  } else if (settings.skipNamesWhenDnsDown) {
    sequencer_.namesWanted = [this](const std::vector<std::string>& pingOutput) {
      return DnsServerAnswered(pingOutput);
    };
  }
  answeredOnLink_.clear();
  // From before the first ping: the evidence counts only what happened since.
  if (linkEvidence_) linkEvidence_->Begin(hosts_);
  sequencer_.Run(std::move(plan), cwd_, settings.jobs);
  lastTranscriptSize_ = 0;
  lastDone_ = static_cast<std::size_t>(-1);
  emit outputChanged();
  ReportProgress();
  timer_.start();
  StepSoon();
  return true;
}

bool CheckEngine::WaitForEnd(std::chrono::milliseconds timeout) {
  if (!IsRunning()) return true;
  QEventLoop loop;
  QTimer bound;
  bound.setSingleShot(true);
  connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(this, &CheckEngine::finished, &loop, &QEventLoop::quit);
  // A check ended by its failures, or stopped, sends no finished signal.
  QTimer watch;
  connect(&watch, &QTimer::timeout, &loop, [&] {
    if (!IsRunning()) loop.quit();
  });
  watch.start(CommandSequencer::kTimerIntervalMs);
  bound.start(timeout);
  loop.exec();
  return !IsRunning();
}

void CheckEngine::Stop(const std::string& note) {
  const bool wasRunning = IsRunning();
  sequencer_.Stop();
  if (linkEvidence_) linkEvidence_->End();
  timer_.stop();
  finishedPending_ = false;
  if (wasRunning && !note.empty()) {
    transcript_.Add(note);
    lastTranscriptSize_ = transcript_.Text().size();
    emit outputChanged();
  }
}

void CheckEngine::StepSoon() {
  if (stepQueued_) return;
  stepQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    stepQueued_ = false;
    if (timer_.isActive()) Step();
  }, Qt::QueuedConnection);
}

void CheckEngine::Step() {
  // A message box shown for an error runs its own event loop, which must not step again.
  if (stepping_) return;
  stepping_ = true;
  QString error;
  try {
    sequencer_.Tick();
  } catch (const InterpreterStartError& failure) {
    error = QString::fromStdString(failure.what());
  }
  if (!sequencer_.TimerEnabled()) timer_.stop();
  if (sequencer_.MoreToStart()) StepSoon();
  if (transcript_.Text().size() != lastTranscriptSize_) {
    lastTranscriptSize_ = transcript_.Text().size();
    emit outputChanged();
  }
  ReportProgress();
  stepping_ = false;
  if (!error.isEmpty()) emit errorOccurred(error);
  // Last, since a listener may start the next check at once.
  if (finishedPending_) {
    finishedPending_ = false;
    emit finished();
  }
}

void CheckEngine::ReportProgress() {
  const CommandSequencer::Progress progress = sequencer_.CurrentProgress();
  if (progress.done == lastDone_ && progress.current == lastCurrent_) return;
  lastDone_ = progress.done;
  lastCurrent_ = progress.current;
  emit progressChanged(static_cast<int>(progress.done), static_cast<int>(progress.planned),
                       QString::fromStdString(progress.current));
}

bool CheckEngine::DnsServerAnswered(const std::vector<std::string>& pingOutput) const {
  const std::optional<std::size_t> server = DnsServerHost(hosts_, dnsServer_);
  if (!server || pingOutput.empty()) return false;
  // The ping's run read on its own, as the evaluation reads it among the others.
  Transcript run;
  for (const std::string& chunk : pingOutput) run.Add(chunk);
  const TComputers serverOnly{hosts_[*server]};
  const HostResults state =
      EvaluateResults(run, {run.Count() - 1}, serverOnly, ToolPaths{}, dnsServer_, cwd_);
  return DnsServerState(serverOnly, state, dnsServer_) == "alive";
}

void CheckEngine::PingsEnded() {
  if (linkEvidence_) answeredOnLink_ = linkEvidence_->End();
}

void CheckEngine::EndOfSequence() {
  timer_.stop();
  results_ = EvaluateResults(transcript_, sequencer_.RunEnds(), hosts_, tools_, dnsServer_, cwd_);
  for (std::size_t n = 0; n < results_.size() && n < answeredOnLink_.size(); ++n)
    results_[n].answeredOnLink = answeredOnLink_[n];
  finishedPending_ = true;
}
