#pragma once

#include "engine/interpreterprocess.h"

#include <QProcess>

/// The hidden command interpreter, started with QProcess: standard input and output on
/// pipes, standard error on its own pipe, read away and never shown. On Unix it runs in a
/// process group of its own, which Terminate kills whole, its tool included.
class QtInterpreterProcess final : public IInterpreterProcess {
public:
  QtInterpreterProcess();
  ~QtInterpreterProcess() override;

  bool IsRunning() const override;
  void Start() override;
  void Write(std::string_view bytes) override;
  std::size_t BytesAvailable() override;
  std::size_t Read(char* buffer, std::size_t maxSize) override;
  void Terminate() override;

  QProcess& process() { return process_; }
  /// The interpreter program; empty means the platform's (InterpreterProgram()).
  std::string program;

private:
  void KillGroup();

  QProcess process_;
};
