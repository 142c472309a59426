#include "engine/sequencer.h"

#include <algorithm>

CommandSequencer::CommandSequencer(ProcessFactory newProcess, Transcript& transcript)
    : newProcess_(std::move(newProcess)), transcript_(transcript) {}

CommandSequencer::~CommandSequencer() = default;

bool CommandSequencer::Run(std::vector<PlannedCommand> plan, const std::string& cwd, int jobs) {
  if (plan.empty()) return false;
  Stop();
  transcript_.Clear();
  runs_.clear();
  runs_.reserve(plan.size());
  for (const PlannedCommand& command : plan) runs_.emplace_back(command, cwd);
  processes_.clear();
  processes_.resize(runs_.size());
  runEnds_.clear();
  jobs_ = static_cast<std::size_t>(std::max(jobs, 1));
  unstarted_ = startedEnd_ = moved_ = movedChunks_ = running_ = done_ = pingsDone_ = 0;
  firstArp_ = static_cast<std::size_t>(
      std::find_if(plan.begin(), plan.end(),
                   [](const PlannedCommand& c) { return c.kind != CommandKind::Ping; }) -
      plan.begin());
  // Pings come first, one per host in host order.
  namesPing_.reset();
  if (lookupsAfterHost && *lookupsAfterHost < firstArp_) namesPing_ = *lookupsAfterHost;
  namesDecided_ = false;
  pingsEndNoted_ = false;
  failedStarts_ = 0;
  startsWait_ = false;
  timerEnabled_ = true;
  return true;
}

void CommandSequencer::Stop() {
  timerEnabled_ = false;
  for (std::size_t k = 0; k < processes_.size(); ++k) {
    if (processes_[k]) Retire(k);
  }
  running_ = 0;
}

void CommandSequencer::Tick() {
  if (!timerEnabled_) return;
  ReapExited();
  PollRunning();
  // Both before the output moves on: the names are decided from the ping's own chunks.
  DecideNames();
  NotePingsEnded();
  MoveOutputToTranscript();
  if (moved_ == runs_.size()) {
    timerEnabled_ = false;
    if (onEndOfSequence) onEndOfSequence();
    return;
  }
  ReapExited();
  StartWhatMayStart();
}

void CommandSequencer::ReapExited() {
  const std::size_t held = stopped_.size();
  std::erase_if(stopped_, [](const auto& process) { return !process->IsRunning(); });
  if (stopped_.size() < held) startsWait_ = false;
}

void CommandSequencer::PollRunning() {
  const auto now = this->now();
  for (std::size_t k = moved_; k < startedEnd_; ++k) {
    if (!processes_[k]) continue;
    runs_[k].Poll(*processes_[k], now);
    if (runs_[k].Ended()) {
      Retire(k);
      --running_;
      ++done_;
      if (runs_[k].Command().kind == CommandKind::Ping) ++pingsDone_;
    }
  }
}

void CommandSequencer::Retire(std::size_t k) {
  // Killed, but it may take a moment to exit; until then it counts against the jobs, and
  // nothing it still prints reaches the transcript.
  if (processes_[k]->IsRunning()) processes_[k]->Terminate();
  stopped_.push_back(std::move(processes_[k]));
}

void CommandSequencer::MoveOutputToTranscript() {
  while (moved_ < runs_.size()) {
    CommandRun& run = runs_[moved_];
    const std::vector<std::string>& chunks = run.Chunks();
    for (; movedChunks_ < chunks.size(); ++movedChunks_) transcript_.Add(chunks[movedChunks_]);
    if (!run.Ended()) return;
    runEnds_.push_back(transcript_.Count() - 1);
    run.ReleaseOutput();
    ++moved_;
    movedChunks_ = 0;
  }
}

void CommandSequencer::DecideNames() {
  if (namesDecided_) return;
  if (namesPing_ ? !runs_[*namesPing_].Ended() : !PingsEnded()) return;
  namesDecided_ = true;
  if (!namesWanted) return;
  if (namesWanted(namesPing_ ? runs_[*namesPing_].Chunks() : std::vector<std::string>())) return;
  // No lookup has started: they wait for this decision.
  const auto firstName = std::find_if(runs_.begin() + static_cast<std::ptrdiff_t>(firstArp_),
                                      runs_.end(), [](const CommandRun& run) {
                                        return run.Command().kind == CommandKind::Nslookup;
                                      });
  const auto keep = static_cast<std::size_t>(firstName - runs_.begin());
  runs_.erase(firstName, runs_.end());
  processes_.resize(keep);
  unstarted_ = std::min(unstarted_, keep);
  startedEnd_ = std::min(startedEnd_, keep);
}

void CommandSequencer::NotePingsEnded() {
  if (pingsEndNoted_ || !PingsEnded()) return;
  pingsEndNoted_ = true;
  if (onPingsEnded) onPingsEnded();
}

bool CommandSequencer::MayStart(std::size_t k) const {
  // arp reads the neighbour table the pings filled; a lookup waits for the decision on
  // the names. Their output still goes into the transcript in plan order.
  switch (runs_[k].Command().kind) {
    case CommandKind::Ping:
      return true;
    case CommandKind::Arp:
      return PingsEnded();
    case CommandKind::Nslookup:
      return namesDecided_;
  }
  return false;
}

void CommandSequencer::StartWhatMayStart() {
  // In plan order, passing over commands that must wait: with one job, or while pings
  // wait, nothing is passed over, and commands start in plan order.
  moreToStart_ = false;
  std::size_t started = 0;
  for (std::size_t k = unstarted_; !startsWait_ && k < runs_.size() && InterpretersHeld() < jobs_;
       ++k) {
    if (runs_[k].Started() || !MayStart(k)) continue;
    if (started == kStartsPerTick) {
      moreToStart_ = true;
      break;
    }
    ++started;
    std::unique_ptr<IInterpreterProcess> process = newProcess_();
    try {
      runs_[k].Start(*process, now());
    } catch (const InterpreterStartError&) {
      AfterFailedStart();
      throw;
    }
    failedStarts_ = 0;
    processes_[k] = std::move(process);
    ++running_;
    startedEnd_ = std::max(startedEnd_, k + 1);
  }
  while (unstarted_ < runs_.size() && runs_[unstarted_].Started()) ++unstarted_;
}

void CommandSequencer::AfterFailedStart() {
  // Too many processes, or too little memory, is often our own doing and passes as our
  // interpreters exit; only with none left is the failure the system's for good.
  if (InterpretersHeld() > 0) {
    startsWait_ = true;
  } else if (++failedStarts_ >= kMaxFailedStarts) {
    Stop();
  }
}

CommandSequencer::Progress CommandSequencer::CurrentProgress() const {
  Progress progress{done_, runs_.size(), {}};
  for (std::size_t k = moved_; k < runs_.size(); ++k) {
    if (!runs_[k].Ended()) {
      progress.current = runs_[k].Command().description;
      break;
    }
  }
  return progress;
}

std::size_t CommandSequencer::InterpretersAlive() const {
  std::size_t alive = 0;
  for (const auto& process : processes_) alive += process && process->IsRunning();
  for (const auto& process : stopped_) alive += process->IsRunning();
  return alive;
}
