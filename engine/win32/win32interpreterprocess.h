#pragma once

#include "engine/interpreterprocess.h"

#include <string>

/// Windows build only: the hidden command interpreter as a Win32 child process, its
/// standard input, output and error on pipes of their own and no window. It inherits
/// the working directory and the environment. The interpreter runs in a job object of
/// its own from its first instruction, and the tools it starts join that job: Terminate
/// ends them all, and so does the end of this object, or of the program. Standard error is never mixed into the
/// output: it is read away whenever output is asked for (a full pipe would stop the
/// tool), and ReadErrorOutput lets a caller look at it.
class Win32InterpreterProcess : public IInterpreterProcess {
public:
  /// commandLine (UTF-8) as CreateProcessW takes it: "cmd" is found along the system's
  /// search path.
  explicit Win32InterpreterProcess(std::string commandLine = "cmd");
  /// Kills an interpreter still running.
  ~Win32InterpreterProcess() override;
  Win32InterpreterProcess(const Win32InterpreterProcess&) = delete;
  Win32InterpreterProcess& operator=(const Win32InterpreterProcess&) = delete;

  bool IsRunning() const override;
  /// Kills an interpreter still running, and the tools it started, and starts a fresh one.
  void Start() override;
  /// Bytes written after the interpreter has exited are dropped, as nobody reads them.
  void Write(std::string_view bytes) override;
  std::size_t BytesAvailable() override;
  std::size_t Read(char* buffer, std::size_t maxSize) override;
  /// Kills the interpreter and every tool it started, even when the interpreter has
  /// exited before them.
  void Terminate() override;

  /// What the interpreter has written to standard error since the last call (at most
  /// kErrorOutputLimit bytes of it); never blocks.
  std::string ReadErrorOutput();
  static constexpr std::size_t kErrorOutputLimit = 1 << 20;

private:
  void DrainErrorOutput();
  void Close();

  std::string commandLine_;
  // Win32 HANDLEs, kept as void* so that no caller needs <windows.h>.
  void* job_ = nullptr;
  void* process_ = nullptr;
  void* input_ = nullptr;
  void* output_ = nullptr;
  void* error_ = nullptr;
  std::string errorOutput_;
};
