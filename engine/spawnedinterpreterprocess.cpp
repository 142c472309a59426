#include "engine/spawnedinterpreterprocess.h"

#include "engine/toollocator.h"
#include "model/wholewrite.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// A killed interpreter normally exits within milliseconds.
constexpr int kExitWaitMs = 1000;
constexpr std::size_t kReadChunk = 65536;

// A write to an interpreter that has just died must not end this program.
void IgnoreBrokenPipes() {
  static const bool ignored = [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// A descriptor that becomes readable when the process exits; -1 where the kernel has none.
int ProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

/// The file actions and attributes of a start, released however the start ends.
class SpawnSettings {
public:
  SpawnSettings(int input, int output) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawn_file_actions_adddup2(&actions_, input, 0);
    ::posix_spawn_file_actions_adddup2(&actions_, output, 1);
    ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawnattr_init(&attributes_);
    // This program ignores broken pipes; the interpreter and its tools must not.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    // A process group of its own keeps a terminal's Ctrl+C and a signal to this program's
    // group away from the interpreter and its tool: the program alone decides when they
    // end, and ends them together (KillGroup).
    ::posix_spawnattr_setpgroup(&attributes_, 0);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                 POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnSettings() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

SpawnedInterpreterProcess::SpawnedInterpreterProcess() { IgnoreBrokenPipes(); }

SpawnedInterpreterProcess::~SpawnedInterpreterProcess() {
  outputNotifier_.reset();
  exitNotifier_.reset();
  if (running_) {
    KillGroup();
    Reap(true);
  }
}

bool SpawnedInterpreterProcess::IsRunning() const {
  // Without a process descriptor nothing tells of the exit: ask.
  if (running_ && !exitSignal_) const_cast<SpawnedInterpreterProcess*>(this)->Reap(false);
  return running_;
}

void SpawnedInterpreterProcess::Start() {
  if (running_) {
    KillGroup();
    Reap(true);
  }
  outputNotifier_.reset();
  exitNotifier_.reset();
  input_.reset();
  output_.reset();
  exitSignal_.reset();
  buffer_.clear();
  readFrom_ = 0;

  const std::string path = program.empty() ? InterpreterProgram() : program;
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    throw InterpreterStartError("The command interpreter \"" + path +
                                "\" could not be started: " + std::strerror(errno));
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(in[0]);
    ::close(in[1]);
    throw InterpreterStartError("The command interpreter \"" + path +
                                "\" could not be started: " + std::strerror(error));
  }
  int error = 0;
  {
    const SpawnSettings settings(in[0], out[1]);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    error = ::posix_spawnp(&pid_, path.c_str(), settings.Actions(), settings.Attributes(), argv,
                           environ);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (error != 0) {
    ::close(in[1]);
    ::close(out[0]);
    pid_ = -1;
    throw InterpreterStartError("The command interpreter \"" + path +
                                "\" could not be started: " + std::strerror(error));
  }
  running_ = true;
  input_.reset(in[1]);
  output_.reset(out[0]);
  ::fcntl(output_.get(), F_SETFL, ::fcntl(output_.get(), F_GETFL) | O_NONBLOCK);

  outputNotifier_ = std::make_unique<QSocketNotifier>(output_.get(), QSocketNotifier::Read);
  QObject::connect(outputNotifier_.get(), &QSocketNotifier::activated, [this] {
    ReadOutput();
    if (onActivity) onActivity();
  });
  exitSignal_.reset(ProcessDescriptor(pid_));
  if (exitSignal_) {
    exitNotifier_ = std::make_unique<QSocketNotifier>(exitSignal_.get(), QSocketNotifier::Read);
    QObject::connect(exitNotifier_.get(), &QSocketNotifier::activated, [this] {
      // What it printed before it exited is read before it counts as ended.
      ReadOutput();
      Reap(false);
      if (onActivity) onActivity();
    });
  }
}

void SpawnedInterpreterProcess::Write(std::string_view bytes) {
  // A refused write means the interpreter is gone; nobody would read the rest.
  if (input_) WriteAll(input_.get(), bytes);
}

std::size_t SpawnedInterpreterProcess::BytesAvailable() {
  // Without a process descriptor, the exit is seen by asking: read what is there first.
  if (!exitSignal_) ReadOutput();
  return buffer_.size() - readFrom_;
}

std::size_t SpawnedInterpreterProcess::Read(char* buffer, std::size_t maxSize) {
  const std::size_t n = std::min(maxSize, buffer_.size() - readFrom_);
  std::memcpy(buffer, buffer_.data() + readFrom_, n);
  readFrom_ += n;
  if (readFrom_ == buffer_.size()) {
    buffer_.clear();
    readFrom_ = 0;
  }
  return n;
}

void SpawnedInterpreterProcess::Terminate() {
  if (running_) KillGroup();
}

void SpawnedInterpreterProcess::KillGroup() {
  // The group carries the interpreter's id, which no other process can take while one of
  // the group lives.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
}

void SpawnedInterpreterProcess::ReadOutput() {
  while (output_) {
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kReadChunk);
    const ssize_t got = ::read(output_.get(), buffer_.data() + had, kReadChunk);
    buffer_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) CloseOutput();  // every writer has closed it
    return;
  }
}

// Called from the notifiers' own signals, so they are switched off, not deleted, here.
void SpawnedInterpreterProcess::CloseOutput() {
  if (outputNotifier_) outputNotifier_->setEnabled(false);
  output_.reset();
}

void SpawnedInterpreterProcess::Reap(bool wait) {
  if (!running_) return;
  if (wait && exitSignal_) {
    pollfd exited{exitSignal_.get(), POLLIN, 0};
    while (::poll(&exited, 1, kExitWaitMs) < 0 && errno == EINTR) {
    }
  }
  for (int waited = 0;; ++waited) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_ || (reaped < 0 && errno != EINTR)) break;
    if (!wait || waited >= kExitWaitMs) return;
    ::usleep(1000);
  }
  running_ = false;
  if (exitNotifier_) exitNotifier_->setEnabled(false);
  exitSignal_.reset();
  input_.reset();
}
