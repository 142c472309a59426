#include "cli/changecommands.h"

#include "cli/diagnostics.h"

#include <QProcess>
#include <QTimer>

#include <csignal>
#include <memory>

#include <sys/types.h>
#include <unistd.h>

namespace {

// Enough for a burst of changes to go out quickly, without a process per host of a
// large network at once.
constexpr int kAtOnce = 4;

QString FromBytes(const std::string& bytes) { return QString::fromStdString(bytes); }

/// Kills a command and every process of its group, while the command, the group's
/// leader, is not reaped yet (so the group's number is still its own).
void KillGroup(QProcess& process) {
  if (const qint64 leader = process.processId(); leader > 0)
    ::kill(-static_cast<pid_t>(leader), SIGKILL);
  process.kill();
}

}  // namespace

ChangeCommands::ChangeCommands(std::vector<std::string> command,
                               std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent), command_(std::move(command)), timeLimit_(timeLimit) {}

ChangeCommands::~ChangeCommands() { StopAll(); }

void ChangeCommands::Run(Environment environment, std::string about) {
  waiting_.push_back({std::move(environment), std::move(about)});
  StartWaiting();
}

int ChangeCommands::Pending() const { return running_ + static_cast<int>(waiting_.size()); }

void ChangeCommands::StartWaiting() {
  while (running_ < kAtOnce && !waiting_.empty()) {
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    Start(std::move(next));
  }
}

void ChangeCommands::Start(Waiting change) {
  auto* process = new QProcess(this);
  process->setProgram(FromBytes(command_.front()));
  QStringList arguments;
  for (std::size_t n = 1; n < command_.size(); ++n) arguments << FromBytes(command_[n]);
  process->setArguments(arguments);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : change.environment)
    environment.insert(FromBytes(name), FromBytes(value));
  process->setProcessEnvironment(environment);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  // Its output joins this program's diagnostics, never the results on standard output.
  // A process group of its own, so that ending it ends what it started too (the sleep
  // of a "sh -c 'sleep 30; ...'").
  process->setChildProcessModifier([] {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::setpgid(0, 0);
  });

  auto* limit = new QTimer(process);
  limit->setSingleShot(true);
  const std::string about = change.about;
  auto timedOut = std::make_shared<bool>(false);
  connect(limit, &QTimer::timeout, process, [process, timedOut] {
    *timedOut = true;
    KillGroup(*process);
  });
  connect(process, &QProcess::errorOccurred, this, [this, process, about](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      Finished(process, about, "cannot be started: " + process->errorString().toStdString());
  });
  connect(process, &QProcess::finished, this,
          [this, process, about, timedOut](int code, QProcess::ExitStatus status) {
            const auto seconds = std::chrono::duration<double>(timeLimit_).count();
            std::string failure;
            if (*timedOut) {
              failure = "was stopped after " + QString::number(seconds).toStdString() + " s";
            } else if (status == QProcess::CrashExit) {
              failure = "ended abnormally";
            } else if (code != 0) {
              failure = "ended with status " + std::to_string(code);
            }
            Finished(process, about, failure);
          });
  ++running_;
  process->start();
  limit->start(timeLimit_);
}

void ChangeCommands::Finished(QProcess* process, const std::string& about,
                              const std::string& failure) {
  if (!failure.empty()) Complain("--on-change: " + command_.front() + " for " + about + " " + failure);
  process->disconnect(this);
  process->deleteLater();
  --running_;
  StartWaiting();
}

void ChangeCommands::StopAll() {
  waiting_.clear();
  for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    process->disconnect(this);
    KillGroup(*process);
    process->waitForFinished(1000);
    process->deleteLater();
  }
  running_ = 0;
}
