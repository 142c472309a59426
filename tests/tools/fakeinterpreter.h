#pragma once

#include "tools/interpreterprocess.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

/// A scripted command interpreter. Output is queued in chunks; Step() (called by the
/// test before each tick) makes the next chunk readable and lets time pass for an
/// interpreter that was terminated.
class FakeInterpreter : public IInterpreterProcess {
public:
  static constexpr const char* kCwd = "C:\\work";
  static std::string Prompt() { return std::string(kCwd) + ">"; }
  static std::string FirstPrompt() { return "Fake interpreter\r\n\r\n" + Prompt(); }

  struct Written {
    int interpreter;  // 1 for the first started interpreter
    std::string bytes;
    bool toRunning;  // the interpreter had not exited (nor been terminated)
  };

  // --- script -------------------------------------------------------------------
  /// When true, each written line is answered at once: echo, output, prompt.
  bool autoRespond = true;
  std::string toolOutput = "tool output\r\n";
  /// Start() throws this many times before it succeeds again.
  int failingStarts = 0;
  /// Steps a terminated interpreter takes to exit.
  int exitDelaySteps = 0;

  // --- what happened ---------------------------------------------------------------
  int starts = 0;
  int terminates = 0;
  std::vector<Written> written;
  std::size_t largestReadRequest = 0;

  // --- state ------------------------------------------------------------------------
  bool running = false;
  bool terminated = false;
  std::deque<std::string> pending;  // chunks not yet readable
  std::string available;

  void Step() {
    if (terminated && running && exitCountdown_ > 0 && --exitCountdown_ == 0) running = false;
    if (!pending.empty()) {
      available += pending.front();
      pending.pop_front();
    }
  }

  bool IsRunning() const override { return running; }
  void Start() override {
    if (failingStarts > 0) {
      --failingStarts;
      throw InterpreterStartError("cannot start the interpreter");
    }
    ++starts;
    running = true;
    terminated = false;
    available.clear();
    pending.assign(1, FirstPrompt());
  }
  void Write(std::string_view bytes) override {
    written.push_back({starts, std::string(bytes), running && !terminated});
    if (!autoRespond) return;
    if (pending.empty()) pending.emplace_back();
    pending.back() += std::string(bytes) + toolOutput + "\r\n" + Prompt();
  }
  std::size_t BytesAvailable() override { return available.size(); }
  std::size_t Read(char* buffer, std::size_t maxSize) override {
    largestReadRequest = std::max(largestReadRequest, maxSize);
    const std::size_t n = std::min(maxSize, available.size());
    std::memcpy(buffer, available.data(), n);
    available.erase(0, n);
    return n;
  }
  void Terminate() override {
    ++terminates;
    terminated = true;
    exitCountdown_ = exitDelaySteps;
    if (exitDelaySteps == 0) running = false;
  }

private:
  int exitCountdown_ = 0;
};
