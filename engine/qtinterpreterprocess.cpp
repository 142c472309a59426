#include "engine/qtinterpreterprocess.h"

#include "engine/toollocator.h"

#include <QDir>

namespace {
// Starting is a fork and exec; its result is known at once, so the short wait for it
// does not block the window.
constexpr int kStartWaitMs = 5000;
}  // namespace

QtInterpreterProcess::QtInterpreterProcess() {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  QObject::connect(&process_, &QProcess::readyReadStandardError,
                   [this] { process_.readAllStandardError(); });
}

QtInterpreterProcess::~QtInterpreterProcess() {
  // Whoever listened to the process may be half destroyed already.
  process_.blockSignals(true);
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(1000);
  }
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
  process_.kill();
}
