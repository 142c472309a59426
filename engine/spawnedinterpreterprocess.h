#pragma once

#include "engine/descriptor_unix.h"
#include "engine/interpreterprocess.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

/// Unix only: the hidden command interpreter started with posix_spawn, which starts a
/// child without copying this process's memory (a fork of a large program costs far
/// more). Standard input and output are pipes, standard error goes to /dev/null. It runs in
/// a process group of its own, which Terminate kills whole, its tool included. The
/// event loop reads the output into a buffer and sees the exit (through a process file
/// descriptor where the kernel has them), so asking whether it runs and what it printed
/// costs no system call: a check of many hosts asks that of every interpreter on every
/// step.
class SpawnedInterpreterProcess final : public IInterpreterProcess {
public:
  SpawnedInterpreterProcess();
  /// Kills an interpreter still running and waits a moment for it to exit.
  ~SpawnedInterpreterProcess() override;
  SpawnedInterpreterProcess(const SpawnedInterpreterProcess&) = delete;
  SpawnedInterpreterProcess& operator=(const SpawnedInterpreterProcess&) = delete;

  bool IsRunning() const override;
  /// Throws InterpreterStartError when the interpreter cannot be started.
  void Start() override;
  /// Bytes written after the interpreter has exited are dropped, as nobody reads them.
  void Write(std::string_view bytes) override;
  std::size_t BytesAvailable() override;
  std::size_t Read(char* buffer, std::size_t maxSize) override;
  void Terminate() override;

  /// The interpreter program; empty means the platform's (InterpreterProgram()).
  std::string program;
  /// Called from the event loop when the interpreter printed something or exited.
  std::function<void()> onActivity;

private:
  void ReadOutput();
  void Reap(bool wait);
  void KillGroup();
  void CloseOutput();

  pid_t pid_ = -1;
  bool running_ = false;
  UniqueDescriptor input_;
  UniqueDescriptor output_;
  UniqueDescriptor exitSignal_;  // a process descriptor, readable once the interpreter exited
  std::string buffer_;
  std::size_t readFrom_ = 0;  // bytes of buffer_ already read
  std::unique_ptr<QSocketNotifier> outputNotifier_;
  std::unique_ptr<QSocketNotifier> exitNotifier_;
};
