#include "engine/qtinterpreterprocess.h"

#include "engine/toollocator.h"

#include <QDir>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {
// Starting is a fork and exec; its result is known at once, so the short wait for it
// does not block the window.
constexpr int kStartWaitMs = 5000;

#ifdef Q_OS_UNIX
// Runs in the child between fork and exec. A process group of its own keeps a terminal's
// Ctrl+C and a signal to the program's group away from the interpreter and its tool: the
// program alone decides when they end, and ends them together (KillGroup). Should the
// program die without doing so, the kernel kills the interpreter.
void LeaveTheProgramsProcessGroup(pid_t program) {
  ::setpgid(0, 0);
#ifdef Q_OS_LINUX
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != program) ::_exit(127);  // the program died before the line above
#else
  (void)program;
#endif
}
#endif
}  // namespace

QtInterpreterProcess::QtInterpreterProcess() {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  QObject::connect(&process_, &QProcess::readyReadStandardError,
                   [this] { process_.readAllStandardError(); });
#ifdef Q_OS_UNIX
  process_.setChildProcessModifier(
      [program = ::getpid()] { LeaveTheProgramsProcessGroup(program); });
#endif
}

QtInterpreterProcess::~QtInterpreterProcess() {
  // Whoever listened to the process may be half destroyed already.
  process_.blockSignals(true);
  if (process_.state() != QProcess::NotRunning) {
    KillGroup();
    process_.waitForFinished(1000);
  }
}

void QtInterpreterProcess::KillGroup() {
#ifdef Q_OS_UNIX
  // The group carries the interpreter's id, which no other process can take while one of
  // the group lives.
  const auto pid = static_cast<pid_t>(process_.processId());
  if (pid > 0 && ::kill(-pid, SIGKILL) == 0) return;
#endif
  process_.kill();
}

bool QtInterpreterProcess::IsRunning() const {
  return process_.state() != QProcess::NotRunning;
}

void QtInterpreterProcess::Start() {
  const QString interpreter =
      QString::fromStdString(program.empty() ? InterpreterProgram() : program);
  process_.start(interpreter, QStringList());
  if (!process_.waitForStarted(kStartWaitMs)) {
    throw InterpreterStartError("The command interpreter \"" +
                                QDir::toNativeSeparators(interpreter).toStdString() +
                                "\" could not be started: " +
                                process_.errorString().toStdString());
  }
}

void QtInterpreterProcess::Write(std::string_view bytes) {
  process_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Into the pipe now, not when the event loop next runs: when many commands start in one
  // step, the first ones would otherwise wait for the last to be started.
  process_.waitForBytesWritten(0);
}

std::size_t QtInterpreterProcess::BytesAvailable() {
  return static_cast<std::size_t>(process_.bytesAvailable());
}

std::size_t QtInterpreterProcess::Read(char* buffer, std::size_t maxSize) {
  const qint64 got = process_.read(buffer, static_cast<qint64>(maxSize));
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void QtInterpreterProcess::Terminate() {
  KillGroup();
}
