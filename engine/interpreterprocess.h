#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

/// The command interpreter could not be started; the message says why.
class InterpreterStartError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The hidden command interpreter as the sequencer drives it. The windows implement it
/// with QProcess; tests with a fake whose output they script.
class IInterpreterProcess {
public:
  virtual ~IInterpreterProcess() = default;
  /// True from a successful Start until the process has exited.
  virtual bool IsRunning() const = 0;
  /// Starts a fresh interpreter; throws InterpreterStartError when that fails.
  virtual void Start() = 0;
  /// Writes bytes to the interpreter's standard input.
  virtual void Write(std::string_view bytes) = 0;
  /// Bytes of standard output that can be read now without blocking.
  virtual std::size_t BytesAvailable() = 0;
  /// Reads at most maxSize bytes of standard output; never blocks.
  virtual std::size_t Read(char* buffer, std::size_t maxSize) = 0;
  /// Kills the interpreter without waiting for it to exit.
  virtual void Terminate() = 0;
};
