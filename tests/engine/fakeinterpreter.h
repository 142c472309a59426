#pragma once

#include "engine/interpreterprocess.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Scripted command interpreters. NewProcess() makes one; all share the script below and
/// the record of what happened. Output is queued in chunks; Step() (called by the test
/// before each tick) makes the next chunk of every interpreter readable and lets time
/// pass for interpreters that were terminated.
class FakeInterpreters {
public:
  static constexpr const char* kCwd = "C:\\work";
  /// The working directory the interpreters' prompts show.
  std::string cwd = kCwd;
  std::string Prompt() const { return cwd + ">"; }
  std::string FirstPrompt() const { return "Fake interpreter\r\n\r\n" + Prompt(); }

  struct Written {
    int interpreter;  // 1 for the first started interpreter
    std::string bytes;
  };

  // --- script -------------------------------------------------------------------
  /// When true, each written line is answered: echo, output, a blank line, prompt.
  bool autoRespond = true;
  /// The tool's output for a command line (without its CR LF).
  std::function<std::string(const std::string& line)> respond = [](const std::string&) {
    return std::string("tool output\r\n");
  };
  /// The answer comes one step after the first prompt, as when the interpreter prints its
  /// prompt before it reads the command line.
  bool answerApart = false;
  /// Start() throws this many times before it succeeds again.
  int failingStarts = 0;
  /// Steps a terminated interpreter takes to exit.
  int exitDelaySteps = 0;
  /// When true, everything queued is readable at once, without Step(): for tests that
  /// run the event loop instead of stepping by hand.
  bool readableAtOnce = false;

  // --- what happened ---------------------------------------------------------------
  int starts = 0;
  int terminates = 0;
  std::vector<Written> written;
  std::size_t largestReadRequest = 0;
  /// The most interpreters that ran at once.
  int mostRunning = 0;

  /// One interpreter's state, shared by the process object and this record.
  struct State {
    int number = 0;
    bool running = false;
    bool terminated = false;
    int exitCountdown = 0;
    std::deque<std::string> pending;  // chunks not yet readable
    std::string available;
  };
  std::vector<std::shared_ptr<State>> interpreters;

  std::unique_ptr<IInterpreterProcess> NewProcess() {
    auto state = std::make_shared<State>();
    interpreters.push_back(state);
    return std::make_unique<Process>(*this, state);
  }
  /// The interpreter started last.
  State& Last() { return *interpreters.back(); }
  void Step() {
    for (const auto& state : interpreters) {
      if (state->terminated && state->running && state->exitCountdown > 0 &&
          --state->exitCountdown == 0)
        state->running = false;
      if (!state->pending.empty()) {
        state->available += state->pending.front();
        state->pending.pop_front();
      }
    }
  }
  /// Drops the record of what happened and of interpreters that are gone, for long runs.
  void Forget() {
    written.clear();
    std::erase_if(interpreters, [](const auto& state) { return state.use_count() == 1; });
  }
  int Running() const {
    return static_cast<int>(std::count_if(interpreters.begin(), interpreters.end(),
                                          [](const auto& s) { return s->running; }));
  }

private:
  class Process : public IInterpreterProcess {
  public:
    Process(FakeInterpreters& owner, std::shared_ptr<State> state)
        : owner_(owner), state_(std::move(state)) {}
    bool IsRunning() const override { return state_->running; }
    void Start() override {
      if (owner_.failingStarts > 0) {
        --owner_.failingStarts;
        throw InterpreterStartError("cannot start the interpreter");
      }
      state_->number = ++owner_.starts;
      state_->running = true;
      state_->pending.assign(1, owner_.FirstPrompt());
      owner_.mostRunning = std::max(owner_.mostRunning, owner_.Running());
    }
    void Write(std::string_view bytes) override {
      owner_.written.push_back({state_->number, std::string(bytes)});
      if (!owner_.autoRespond) return;
      std::string line(bytes.substr(0, bytes.find("\r\n")));
      std::string answer = std::string(bytes) + owner_.respond(line) + "\r\n" + owner_.Prompt();
      if (owner_.answerApart || state_->pending.empty())
        state_->pending.push_back(std::move(answer));
      else
        state_->pending.back() += answer;
    }
    std::size_t BytesAvailable() override {
      if (owner_.readableAtOnce) {
        for (const std::string& chunk : state_->pending) state_->available += chunk;
        state_->pending.clear();
      }
      return state_->available.size();
    }
    std::size_t Read(char* buffer, std::size_t maxSize) override {
      owner_.largestReadRequest = std::max(owner_.largestReadRequest, maxSize);
      const std::size_t n = std::min(maxSize, state_->available.size());
      std::memcpy(buffer, state_->available.data(), n);
      state_->available.erase(0, n);
      return n;
    }
    void Terminate() override {
      ++owner_.terminates;
      state_->terminated = true;
      state_->exitCountdown = owner_.exitDelaySteps;
      if (owner_.exitDelaySteps == 0) state_->running = false;
    }

  private:
    FakeInterpreters& owner_;
    std::shared_ptr<State> state_;
  };
};
