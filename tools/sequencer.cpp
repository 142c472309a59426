#include "tools/sequencer.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Both interpreters split a command line at blanks and tabs unless double quotes group it.
constexpr std::string_view kBlanks = " \t";

}  // namespace

std::string EncloseInQuotesIfAny(const std::string& text, std::string_view characters) {
  if (text.find_first_of(characters) == std::string::npos) return text;
  return '"' + text + '"';
}

// A valid address never holds a double quote (the address check admits only digits,
// signs, radix prefixes, blanks and tabs besides the dots), so enclosing it is enough.
std::string QuoteForWindowsInterpreter(const std::string& argument) {
  return EncloseInQuotesIfAny(argument, "&|<>^%\"() \t");
}

CommandSequencer::CommandSequencer(IInterpreterProcess& process, Transcript& transcript,
                                   const TComputers& hosts, const std::string& pingPath,
                                   const std::string& arpPath, const std::string& nslookupPath)
    : currentDirectory([] { return std::filesystem::current_path().string(); }),
      process_(process),
      transcript_(transcript),
      hosts_(hosts),
      pingPath_(pingPath),
      arpPath_(arpPath),
      nslookupPath_(nslookupPath) {}

bool CommandSequencer::Run() {
  if (hosts_.empty()) return false;
  transcript_.Clear();
  // The interpreter of the check we replace must not write into the new transcript;
  // the first tick waits for it to exit and reads away what it still prints.
  TerminateInterpreter();
  iHost = 0;
  sCommand = "ping";
  bRunning = false;
  failedStarts_ = 0;
  timerEnabled_ = true;
  return true;
}

void CommandSequencer::Stop() {
  timerEnabled_ = false;
  TerminateInterpreter();
}

void CommandSequencer::Tick() {
  if (!timerEnabled_) return;
  // The host list may have been replaced by a shorter one during the check.
  if (iHost < 0 || static_cast<std::size_t>(iHost) >= hosts_.size()) {
    Stop();
    return;
  }
  if (bRunning)
    AwaitEnd();
  else
    IssueCommand();
}

std::string CommandSequencer::CommandLine() const {
  if (sCommand == "arp")
    return EncloseInQuotesIfAny(arpPath_, kBlanks) + " -a " + std::string(kLineBreak);
  const std::string& path = sCommand == "ping" ? pingPath_ : nslookupPath_;
  return EncloseInQuotesIfAny(path, kBlanks) + " " +
         QuoteArgumentForInterpreter(hosts_.at(static_cast<std::size_t>(iHost)).IPAddress) +
         std::string(kLineBreak);
}

bool CommandSequencer::CommandIsSkipped() const {
  return (sCommand == "arp" && arpPath_.empty()) ||
         (sCommand == "nslookup" && nslookupPath_.empty());
}

void CommandSequencer::IssueCommand() {
  if (process_.IsRunning()) {
    if (terminated_) {
      // Wait for the interpreter we killed to exit; what it still prints belongs to
      // no command of ours.
      ReadAvailable(false);
      return;
    }
  } else {
    StartInterpreter();
  }
  if (!CommandIsSkipped()) process_.Write(CommandLine());
  commandIssued_ = now();
  bRunning = true;
}

void CommandSequencer::StartInterpreter() {
  try {
    process_.Start();
  } catch (const InterpreterStartError&) {
    if (++failedStarts_ >= kMaxFailedStarts) Stop();
    throw;
  }
  failedStarts_ = 0;
  terminated_ = false;
}

void CommandSequencer::AwaitEnd() {
  // Asked before draining, so that everything a dead interpreter printed is read first.
  const bool running = process_.IsRunning();
  if (process_.BytesAvailable() > 0) {
    ReadAvailable(true);
    if (PromptIsLastLine()) {
      CommandEnded();
      return;
    }
  }
  if (!running) {
    transcript_.Add(std::string(kStoppedNote) + " interpreter ended before the command finished.");
    CommandEnded();
  } else if (now() - commandIssued_ >= kCommandTimeLimit) {
    transcript_.Add(std::string(kStoppedNote) + " did not finish within " +
                    std::to_string(kCommandTimeLimit.count()) + " seconds and was stopped.");
    CommandEnded();
  }
}

void CommandSequencer::ReadAvailable(bool keep) {
  std::string buffer(kReadBufferSize, '\0');
  while (process_.BytesAvailable() > 0) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    const std::size_t read = process_.Read(buffer.data(), kReadBufferSize - 1);
    if (read == 0) break;  // a process that reports bytes but gives none
    // The text ends at the first zero byte; the last byte of the buffer is always one.
    if (keep) transcript_.Add(buffer.c_str());
  }
}

bool CommandSequencer::PromptIsLastLine() const {
  const std::size_t count = transcript_.Count();
  return count > 0 &&
         transcript_.Line(count - 1).find(currentDirectory()) != std::string_view::npos;
}

void CommandSequencer::TerminateInterpreter() {
  if (!process_.IsRunning()) return;
  process_.Terminate();
  terminated_ = true;
}

void CommandSequencer::CommandEnded() {
  TerminateInterpreter();
  const bool lastHost = static_cast<std::size_t>(iHost) + 1 >= hosts_.size();
  if (sCommand == "arp") {
    sCommand = "nslookup";
    iHost = 0;
  } else if (!lastHost) {
    ++iHost;
  } else if (sCommand == "ping") {
    sCommand = "arp";
    iHost = 0;
  } else {
    timerEnabled_ = false;  // bRunning stays true until the next Run
    if (onEndOfSequence) onEndOfSequence();
    return;
  }
  bRunning = false;
}
