#include "engine/sequencer.h"

#include "evaluation/evaluator.h"
#include "fakeinterpreter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

TComputer Host(const std::string& address) {
  TComputer host;
  host.IPAddress = address;
  host.State = "unknown";
  return host;
}

class Sequencer : public ::testing::Test {
protected:
  void SetUp() override {
    sequencer.onEndOfSequence = [this] { ++evaluations; };
    sequencer.now = [this] { return clock; };
  }

  bool Run(int jobs = 1) {
    return sequencer.Run(PlanCheck(hosts, tools), FakeInterpreters::kCwd, jobs);
  }
  void Tick() {
    fake.Step();
    sequencer.Tick();
  }
  /// Ticks until the timer goes off; returns the number of ticks.
  int TickToEnd(int limit = 500) {
    int ticks = 0;
    while (sequencer.TimerEnabled() && ticks < limit) {
      Tick();
      ++ticks;
    }
    return ticks;
  }
  std::vector<std::string> WrittenBytes() const {
    std::vector<std::string> bytes;
    for (const auto& w : fake.written) bytes.push_back(w.bytes);
    return bytes;
  }
  bool TranscriptHas(std::string_view text) const {
    return transcript.Text().find(text) != std::string::npos;
  }
  std::string LastLine() const { return std::string(transcript.Line(transcript.Count() - 1)); }
  void AdvanceTo(std::chrono::seconds t) { clock = std::chrono::steady_clock::time_point{} + t; }

  TComputers hosts = {Host("192.168.1.1"), Host("192.168.1.2")};
  ToolPaths tools{"C:\\Windows\\System32\\ping.exe", "C:\\Windows\\System32\\arp.exe",
                  "C:\\Windows\\System32\\nslookup.exe"};
  FakeInterpreters fake;
  Transcript transcript;
  CommandSequencer sequencer{[this] { return fake.NewProcess(); }, transcript};
  int evaluations = 0;
  std::chrono::steady_clock::time_point clock{};
};

const std::string kPing1 = "C:\\Windows\\System32\\ping.exe 192.168.1.1\r\n";
const std::string kPing2 = "C:\\Windows\\System32\\ping.exe 192.168.1.2\r\n";
const std::string kArp = "C:\\Windows\\System32\\arp.exe -a \r\n";
const std::string kNslookup1 = "C:\\Windows\\System32\\nslookup.exe 192.168.1.1\r\n";
const std::string kNslookup2 = "C:\\Windows\\System32\\nslookup.exe 192.168.1.2\r\n";

// ---- one command after another -----------------------------------------------------

TEST_F(Sequencer, TwoHostsSendTheFiveLinesEachToAFreshInterpreter) {
  ASSERT_TRUE(Run());
  const int ticks = TickToEnd();
  EXPECT_EQ(WrittenBytes(),
            (std::vector<std::string>{kPing1, kPing2, kArp, kNslookup1, kNslookup2}));
  EXPECT_EQ(ticks, 6);  // each command's answer ends it and starts the next on one tick
  EXPECT_EQ(fake.starts, 5);
  EXPECT_EQ(fake.terminates, 5);
  EXPECT_EQ(fake.mostRunning, 1);
  for (std::size_t i = 0; i < fake.written.size(); ++i)
    EXPECT_EQ(fake.written[i].interpreter, static_cast<int>(i) + 1);
  EXPECT_EQ(evaluations, 1);
  // Each interpreter's output went in as one chunk; each run ends at its closing prompt.
  const std::string answer = fake.FirstPrompt() + kPing1 + "tool output\r\n\r\n" +
                             fake.Prompt() + "\r\n";
  EXPECT_EQ(transcript.Text().substr(0, answer.size()), answer);
  EXPECT_EQ(fake.largestReadRequest, CommandRun::kReadBufferSize - 1);
  EXPECT_EQ(sequencer.RunEnds(), (std::vector<std::size_t>{5, 11, 17, 23, 29}));
  EXPECT_EQ(sequencer.RunEnds(), FindRunEnds(transcript, FakeInterpreters::kCwd));
}

struct SkipCase {
  const char* name;
  bool haveArp;
  bool haveNslookup;
  std::vector<std::string> lines;
};

class SequencerSkip : public Sequencer, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SequencerSkip, MissingToolsSendNothingButStillTakeAnInterpreter) {
  if (!GetParam().haveArp) tools.arp.clear();
  if (!GetParam().haveNslookup) tools.nslookup.clear();
  Run();
  TickToEnd();
  EXPECT_EQ(WrittenBytes(), GetParam().lines);
  EXPECT_EQ(fake.starts, 5);
  EXPECT_EQ(sequencer.RunEnds().size(), 5u);
  EXPECT_EQ(evaluations, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, SequencerSkip,
    ::testing::Values(SkipCase{"All", true, true, {kPing1, kPing2, kArp, kNslookup1, kNslookup2}},
                      SkipCase{"NoArp", false, true, {kPing1, kPing2, kNslookup1, kNslookup2}},
                      SkipCase{"NoNslookup", true, false, {kPing1, kPing2, kArp}},
                      SkipCase{"Neither", false, false, {kPing1, kPing2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sequencer, OutputEndingWithALineBreakDoesNotEndTheCommand) {
  fake.autoRespond = false;
  Run();
  Tick();  // start and write ping 1
  fake.Last().pending.back() += kPing1;
  Tick();  // the echoed command holds the working directory, but the last line is empty
  fake.Last().pending.push_back("Pinging 192.168.1.1 with 32 bytes of data:\r\n");
  Tick();
  Tick();  // nothing new: still waiting
  EXPECT_EQ(fake.starts, 1);
  EXPECT_EQ(fake.terminates, 0);
  fake.Last().pending.push_back("\r\n" + fake.Prompt());
  Tick();
  EXPECT_EQ(fake.terminates, 1);
  EXPECT_EQ(fake.written.back().bytes, kPing2);
}

TEST_F(Sequencer, TheFirstPromptDoesNotEndAWrittenCommand) {
  fake.autoRespond = false;
  Run();
  Tick();  // the first prompt alone, before the interpreter has read the command
  Tick();
  Tick();
  EXPECT_EQ(LastLine(), fake.Prompt());
  EXPECT_EQ(fake.terminates, 0);
  EXPECT_EQ(fake.written.size(), 1u);
  // The echo and the output come in reads of their own; the prompt after them ends it,
  // even when it is split between two reads.
  fake.Last().pending.push_back(kPing1 + "tool output\r\n");
  fake.Last().pending.push_back("\r\nC:\\wo");
  fake.Last().pending.push_back("rk>");
  Tick();
  Tick();
  EXPECT_EQ(fake.terminates, 0);
  Tick();
  EXPECT_EQ(fake.terminates, 1);
  EXPECT_EQ(fake.written.back().bytes, kPing2);
}

TEST_F(Sequencer, AFirstPromptSplitBetweenReadsIsStillTheFirst) {
  fake.autoRespond = false;
  Run();
  Tick();
  fake.Last().pending.assign({"Fake interpreter\r\n\r\nC:\\wo", "rk>", kPing1 + "out\r\n\r\n" +
                                                                       fake.Prompt()});
  Tick();
  Tick();
  EXPECT_EQ(fake.terminates, 0);
  Tick();
  EXPECT_EQ(fake.terminates, 1);
}

TEST_F(Sequencer, ACommandNotWrittenEndsAtTheFirstPrompt) {
  tools.arp.clear();
  hosts.resize(1);
  Run();
  Tick();  // ping
  Tick();  // ping ended, arp's interpreter started with nothing written
  EXPECT_EQ(fake.starts, 2);
  Tick();  // its first prompt ends the step
  EXPECT_EQ(fake.starts, 3);
  EXPECT_EQ(fake.written.back().bytes, "C:\\Windows\\System32\\nslookup.exe 192.168.1.1\r\n");
}

TEST_F(Sequencer, ReadsAtMostTheBufferLessOneAndStopsAtAZeroByte) {
  fake.autoRespond = false;
  Run();
  Tick();
  fake.Last().pending.back() += kPing1 + std::string(100000, 'x');
  Tick();
  fake.Last().pending.push_back(std::string("Reply\0garbage", 13));
  Tick();
  // The first prompt and echo, the rest of the long output, the text before the zero byte.
  ASSERT_GE(transcript.Count(), 3u);
  const std::size_t n = transcript.Count();
  const std::size_t firstPart =
      CommandRun::kReadBufferSize - 1 - fake.FirstPrompt().size() - kPing1.size();
  EXPECT_EQ(transcript.Line(n - 3), std::string(firstPart, 'x'));
  EXPECT_EQ(transcript.Line(n - 2), std::string(100000 - firstPart, 'x'));
  EXPECT_EQ(transcript.Line(n - 1), "Reply");
}

// ---- end of a check, Run ------------------------------------------------------------

TEST_F(Sequencer, EndOfSequenceEvaluatesOnceAndRunStartsAfresh) {
  Run();
  TickToEnd();
  EXPECT_EQ(evaluations, 1);
  EXPECT_FALSE(sequencer.TimerEnabled());
  sequencer.Tick();  // a late tick changes nothing
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(fake.starts, 5);

  ASSERT_TRUE(Run());
  EXPECT_TRUE(sequencer.TimerEnabled());
  EXPECT_EQ(transcript.Count(), 0u);
  EXPECT_TRUE(sequencer.RunEnds().empty());
  TickToEnd();
  EXPECT_EQ(evaluations, 2);
  EXPECT_EQ(sequencer.RunEnds().size(), 5u);
}

TEST_F(Sequencer, RunWithoutHostsDoesNothing) {
  hosts.clear();
  transcript.Add("kept");
  EXPECT_FALSE(Run());
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_EQ(transcript.Text(), "kept\r\n");
  EXPECT_EQ(fake.starts, 0);
}

// ---- faults ---------------------------------------------------------------------------

TEST_F(Sequencer, ThreeFailedStartsInARowEndTheCheck) {
  fake.failingStarts = 3;
  Run();
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_TRUE(sequencer.TimerEnabled());
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_TRUE(fake.written.empty());

  // Run works again, and its count starts afresh.
  fake.failingStarts = 2;
  ASSERT_TRUE(Run());
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_NO_THROW(Tick());
  EXPECT_EQ(fake.written.size(), 1u);
}

TEST_F(Sequencer, ASuccessfulStartResetsTheFailureCount) {
  Run();
  fake.failingStarts = 2;
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_THROW(Tick(), InterpreterStartError);
  Tick();  // starts; ping 1 issued
  fake.failingStarts = 2;
  EXPECT_THROW(Tick(), InterpreterStartError);  // ping 1 ended; ping 2 fails to start
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_TRUE(sequencer.TimerEnabled());
  TickToEnd();
  EXPECT_EQ(WrittenBytes(),
            (std::vector<std::string>{kPing1, kPing2, kArp, kNslookup1, kNslookup2}));
  EXPECT_EQ(evaluations, 1);
}

TEST_F(Sequencer, TheNextCommandWaitsWhileTheKilledInterpreterRuns) {
  fake.exitDelaySteps = 2;
  Run();
  Tick();
  Tick();  // ping 1 ended, interpreter killed
  fake.interpreters[0]->pending.push_back("late output of the killed interpreter");
  Tick();
  EXPECT_EQ(fake.starts, 1);
  Tick();  // it has exited now
  EXPECT_EQ(fake.starts, 2);
  EXPECT_EQ(fake.written.back().bytes, kPing2);
  TickToEnd();
  EXPECT_EQ(fake.mostRunning, 1);
  EXPECT_FALSE(TranscriptHas("late output"));
  EXPECT_EQ(evaluations, 1);
}

TEST_F(Sequencer, RunDuringACheckStopsTheOldInterpreterAndDropsItsOutput) {
  fake.autoRespond = false;
  fake.exitDelaySteps = 2;
  Run();
  Tick();
  fake.Last().pending.back() += kPing1 + "Pinging 192.168.1.1";
  Tick();
  ASSERT_TRUE(TranscriptHas("Pinging"));
  fake.Last().pending.push_back(" with 32 bytes of data:\r\nold answer\r\n");

  ASSERT_TRUE(Run());
  EXPECT_EQ(fake.terminates, 1);
  EXPECT_EQ(transcript.Count(), 0u);
  Tick();  // the old interpreter still runs
  EXPECT_EQ(fake.starts, 1);
  Tick();  // it has exited: a fresh one gets ping 1
  EXPECT_EQ(fake.starts, 2);
  EXPECT_EQ(fake.written.back().bytes, kPing1);
  Tick();
  EXPECT_FALSE(TranscriptHas("old answer"));
  EXPECT_FALSE(TranscriptHas("Pinging"));
}

TEST_F(Sequencer, AnInterpreterThatDiesMidCommandEndsTheCommand) {
  fake.autoRespond = false;
  Run();
  Tick();
  fake.Last().pending.back() += kPing1 + "Pinging 192.168.1.1 with 32 bytes of data:";
  fake.Last().running = false;  // killed from outside; its last output is still readable
  fake.autoRespond = true;      // for the interpreters that follow
  Tick();
  const std::size_t n = transcript.Count();
  EXPECT_EQ(transcript.Line(n - 2), "Pinging 192.168.1.1 with 32 bytes of data:");
  EXPECT_EQ(transcript.Line(n - 1),
            "*** The command interpreter ended before the command finished.");
  EXPECT_EQ(sequencer.RunEnds(), (std::vector<std::size_t>{n - 1}));
  // The check goes on with a fresh interpreter and ends normally.
  TickToEnd();
  EXPECT_EQ(fake.written.size(), 5u);
  EXPECT_EQ(evaluations, 1);
}

TEST_F(Sequencer, AnInterpreterThatDiesSilentlyEndsTheCommand) {
  fake.autoRespond = false;
  Run();
  Tick();
  fake.Last().pending.clear();
  fake.Last().running = false;
  Tick();
  EXPECT_EQ(LastLine(), "*** The command interpreter ended before the command finished.");
  EXPECT_EQ(fake.starts, 2);
}

TEST_F(Sequencer, ACommandRunningTooLongIsStopped) {
  fake.autoRespond = false;
  Run();
  AdvanceTo(5s);
  Tick();  // ping 1 issued at 5 s
  fake.Last().pending.back() += kPing1;
  AdvanceTo(5s + CommandRun::kTimeLimit - 1s);
  Tick();
  EXPECT_EQ(fake.terminates, 0);
  AdvanceTo(5s + CommandRun::kTimeLimit);
  Tick();  // stopped; ping 2 issued at 65 s
  EXPECT_EQ(fake.terminates, 1);
  EXPECT_TRUE(TranscriptHas("*** The command did not finish within 60 seconds and was stopped."));
  // The next command gets its own full time.
  fake.Last().pending.back() += kPing2;
  AdvanceTo(5s + 2 * CommandRun::kTimeLimit - 1s);
  Tick();
  EXPECT_EQ(fake.terminates, 1);
}

// ---- side by side ---------------------------------------------------------------------

class ParallelSequencer : public Sequencer {
protected:
  ParallelSequencer() {
    hosts = {Host("10.0.0.1"), Host("10.0.0.2"), Host("10.0.0.3"), Host("10.0.0.4"),
             Host("10.0.0.5")};
    fake.autoRespond = false;
  }
  /// Answers every interpreter that has been written to and not yet answered, the later
  /// ones first, each in two reads.
  void AnswerAllBackwards() {
    for (auto it = fake.written.rbegin(); it != fake.written.rend(); ++it) Answer(*it);
  }
  /// Answers the interpreter started as number (from 1), in two reads.
  void AnswerInterpreter(int number) {
    for (const auto& w : fake.written) {
      if (w.interpreter == number) Answer(w);
    }
  }
  /// Failed interpreter starts in count ticks.
  int FailuresIn(int count) {
    int failures = 0;
    for (int k = 0; k < count; ++k) {
      try {
        Tick();
      } catch (const InterpreterStartError&) {
        ++failures;
      }
    }
    return failures;
  }
  std::set<int> answered_;

private:
  void Answer(const FakeInterpreters::Written& w) {
    if (!answered_.insert(w.interpreter).second) return;
    // Interpreters whose start failed have no number.
    for (const auto& state : fake.interpreters) {
      if (state->number != w.interpreter) continue;
      state->pending.push_back(w.bytes + "output of " + w.bytes);
      state->pending.push_back("\r\n" + fake.Prompt());
    }
  }
};

/// The transcript of the plan's commands run one after another, each answered with
/// "output of" its command line.
std::string OneAfterAnother(const FakeInterpreters& fake, const TComputers& hosts,
                            const ToolPaths& tools) {
  Transcript sequential;
  for (const PlannedCommand& command : PlanCheck(hosts, tools)) {
    sequential.Add(fake.FirstPrompt());
    sequential.Add(command.line + "output of " + command.line);
    sequential.Add("\r\n" + fake.Prompt());
  }
  return sequential.Text();
}

TEST_F(ParallelSequencer, PhasesRunSideBySideAndTheTranscriptKeepsPlanOrder) {
  Run(3);
  Tick();
  EXPECT_EQ(fake.starts, 3);  // three pings at once, no more
  while (sequencer.TimerEnabled()) {
    AnswerAllBackwards();
    Tick();
    // arp never runs beside a ping.
    bool arpRuns = false;
    bool pingRuns = false;
    for (const auto& w : fake.written) {
      const auto& state = *fake.interpreters[static_cast<std::size_t>(w.interpreter) - 1];
      arpRuns = arpRuns || (w.bytes.find("arp.exe") != std::string::npos && state.running);
      pingRuns = pingRuns || (w.bytes.find("ping.exe") != std::string::npos && state.running);
    }
    EXPECT_FALSE(arpRuns && pingRuns);
    ASSERT_LE(fake.Running(), 3);
  }
  EXPECT_EQ(fake.mostRunning, 3);
  EXPECT_EQ(evaluations, 1);

  // The same transcript and run ends as one command after another with the same answers.
  EXPECT_EQ(transcript.Text(), OneAfterAnother(fake, hosts, tools));
  // Eight lines a command: banner, blank, first prompt, echo, output, blank, blank, prompt.
  std::vector<std::size_t> ends;
  for (std::size_t k = 0; k < 11; ++k) ends.push_back(8 * k + 7);
  EXPECT_EQ(sequencer.RunEnds(), ends);
}

TEST_F(ParallelSequencer, ProgressCountsEndedCommandsAndNamesTheEarliestRunning) {
  Run(2);
  EXPECT_EQ(sequencer.CurrentProgress().planned, 11u);
  Tick();
  auto progress = sequencer.CurrentProgress();
  EXPECT_EQ(progress.done, 0u);
  EXPECT_EQ(progress.current, "ping 10.0.0.1");
  // The second ping ends first: one done, the first still running.
  fake.interpreters[1]->pending.push_back(fake.written[1].bytes + "\r\n" +
                                          fake.Prompt());
  Tick();  // the first prompts
  Tick();
  progress = sequencer.CurrentProgress();
  EXPECT_EQ(progress.done, 1u);
  EXPECT_EQ(progress.current, "ping 10.0.0.1");
  EXPECT_EQ(fake.starts, 3);
}

TEST_F(ParallelSequencer, NamesNotWantedDropTheLookups) {
  int asked = 0;
  sequencer.lookupsAfterHost = 1;
  sequencer.namesWanted = [&](const std::vector<std::string>& pingOutput) {
    ++asked;
    // The DNS server's ping, in the chunks it was read in, while other pings still run.
    std::string output;
    for (const std::string& chunk : pingOutput) output += chunk;
    EXPECT_NE(output.find("output of " + fake.written[1].bytes), std::string::npos);
    EXPECT_LT(sequencer.RunEnds().size(), hosts.size());
    return false;
  };
  Run(4);
  Tick();
  // The second host's ping ends first.
  auto& second = *fake.interpreters[1];
  second.pending.push_back(fake.written[1].bytes + "output of " + fake.written[1].bytes);
  second.pending.push_back("\r\n" + fake.Prompt());
  answered_.insert(2);
  for (int k = 0; k < 3; ++k) Tick();  // first prompt, output, prompt
  EXPECT_EQ(asked, 1);
  while (sequencer.TimerEnabled()) {
    AnswerAllBackwards();
    Tick();
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(fake.starts, 6);  // five pings and arp
  EXPECT_EQ(sequencer.CurrentProgress().planned, 6u);
  EXPECT_EQ(evaluations, 1);
}

TEST_F(ParallelSequencer, LookupsJoinThePingsOnceTheDnsServersPingHasEnded) {
  sequencer.lookupsAfterHost = 0;
  bool pingsEnded = false;
  sequencer.onPingsEnded = [&] { pingsEnded = true; };
  Run(16);
  Tick();
  ASSERT_EQ(fake.starts, 5);  // the pings; the lookups wait for the DNS server's
  // Every ping but the last host's answers; its ping is slow.
  const int slowPing = 5;
  answered_.insert(slowPing);
  AnswerAllBackwards();
  for (int k = 0; k < 4; ++k) Tick();
  EXPECT_FALSE(pingsEnded);
  // The lookups run beside the slow ping; arp waits for it.
  std::vector<std::string> started;
  for (const auto& w : fake.written) started.push_back(w.bytes);
  EXPECT_EQ(std::count_if(started.begin(), started.end(),
                          [](const std::string& line) {
                            return line.find("nslookup.exe") != std::string::npos;
                          }),
            5);
  EXPECT_EQ(std::count_if(started.begin(), started.end(),
                          [](const std::string& line) {
                            return line.find("arp.exe") != std::string::npos;
                          }),
            0);
  AnswerAllBackwards();
  Tick();
  Tick();
  // The lookups have ended, but their output waits for the pings and arp before it.
  EXPECT_EQ(sequencer.RunEnds().size(), 4u);
  answered_.erase(slowPing);
  while (sequencer.TimerEnabled()) {
    AnswerAllBackwards();
    Tick();
  }
  EXPECT_TRUE(pingsEnded);
  EXPECT_EQ(fake.written[10].bytes, kArp);  // started last, once the slow ping ended
  EXPECT_EQ(transcript.Text(), OneAfterAnother(fake, hosts, tools));
  EXPECT_EQ(evaluations, 1);
}

TEST_F(ParallelSequencer, WithOneJobCommandsStartInPlanOrder) {
  sequencer.lookupsAfterHost = 0;
  Run(1);
  while (sequencer.TimerEnabled()) {
    AnswerAllBackwards();
    Tick();
  }
  std::vector<std::string> lines;
  for (const PlannedCommand& command : PlanCheck(hosts, tools)) lines.push_back(command.line);
  EXPECT_EQ(WrittenBytes(), lines);
  EXPECT_EQ(fake.mostRunning, 1);
  EXPECT_EQ(transcript.Text(), OneAfterAnother(fake, hosts, tools));
}

// A start that fails while commands run (too many processes, too little memory) waits for
// one of them to end: what it lacked is often what this check's interpreters hold.
TEST_F(ParallelSequencer, AFailedStartWaitsForACommandToEndAndTheCheckGoesOn) {
  Run(3);
  Tick();  // pings 1 to 3 start
  fake.failingStarts = 100;
  EXPECT_EQ(FailuresIn(10), 0);  // nothing ended, nothing was tried
  for (const int number : {1, 2}) {
    AnswerInterpreter(number);
    EXPECT_EQ(FailuresIn(10), 1) << "one try after ping " << number << " ended";
  }
  EXPECT_TRUE(sequencer.TimerEnabled());
  fake.failingStarts = 0;  // the shortage has passed
  AnswerInterpreter(3);
  while (sequencer.TimerEnabled()) {
    AnswerAllBackwards();
    Tick();
  }
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(fake.starts, 11);
  EXPECT_EQ(sequencer.RunEnds().size(), 11u);
}

TEST_F(ParallelSequencer, StartsEndTheCheckOnlyWhenTheyStillFailWithNothingRunning) {
  Run(2);
  Tick();  // pings 1 and 2 start
  fake.failingStarts = 100;
  AnswerInterpreter(1);
  EXPECT_EQ(FailuresIn(10), 1);
  EXPECT_TRUE(sequencer.TimerEnabled());
  AnswerInterpreter(2);
  EXPECT_EQ(FailuresIn(10), CommandSequencer::kMaxFailedStarts);
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_EQ(evaluations, 0);
}

// ---- each host keeps its own results --------------------------------------------------

/// Tool output as the Windows tools print it, for the hosts 10.0.0.1 (answers, named),
/// 10.0.0.2 (silent) and 10.0.0.3 (answers, no name).
std::string ToolAnswer(const std::string& line) {
  auto has = [&](const char* text) { return line.find(text) != std::string::npos; };
  const std::string address = line.substr(line.rfind(' ') + 1);
  if (has("ping.exe")) {
    std::string out = "\r\nPinging " + address + " with 32 bytes of data:\r\n";
    for (int k = 0; k < 4; ++k)
      out += address == "10.0.0.2" ? "Request timed out.\r\n"
                                   : "Reply from " + address + ": bytes=32 time<1ms TTL=64\r\n";
    return out;
  }
  if (has("arp.exe"))
    return "\r\nInterface: 10.0.0.9 --- 0xb\r\n"
           "  Internet Address      Physical Address      Type\r\n"
           "  10.0.0.1              02-00-00-00-00-01     dynamic   \r\n"
           "  10.0.0.3              02-00-00-00-00-03     dynamic   \r\n";
  std::string out = "Server:  UnKnown\r\nAddress:  10.0.0.1\r\n\r\n";
  if (address == "10.0.0.1") out += "Name:    one.lan\r\nAddress:  10.0.0.1\r\n";
  if (address == "10.0.0.2") out += "Name:    two.lan\r\nAddress:  10.0.0.2\r\n";
  return out;
}

TEST_F(Sequencer, PromptAndEchoApartLeaveEveryHostItsOwnResults) {
  hosts = {Host("10.0.0.1"), Host("10.0.0.2"), Host("10.0.0.3")};
  fake.respond = ToolAnswer;
  fake.answerApart = true;
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Run(jobs);
    TickToEnd();
    const HostResults results = EvaluateResults(transcript, sequencer.RunEnds(), hosts, tools,
                                                "10.0.0.1", FakeInterpreters::kCwd);
    ASSERT_EQ(results.size(), 3u);
    const std::vector<std::vector<std::optional<std::string>>> expected = {
        {"alive", "02-00-00-00-00-01", "one.lan"},
        {"dead", std::nullopt, "two.lan"},  // "Request timed out." holds no marker
        {"alive", "02-00-00-00-00-03", "-unknown-"}};
    for (std::size_t n = 0; n < 3; ++n) {
      EXPECT_EQ(results[n].state, expected[n][0]) << n;
      EXPECT_EQ(results[n].macAddress, expected[n][1]) << n;
      EXPECT_EQ(results[n].dnsName, expected[n][2]) << n;
    }
  }
}

// ---- command lines ----------------------------------------------------------------------

TEST(CommandPlan, ToolPathsWithBlanksOrTabsAreQuoted) {
  const ToolPaths tools{"/opt/net tools/ping.exe", "/opt/net\ttools/arp.exe",
                        "/opt/tools/nslookup.exe"};
  std::vector<std::string> lines;
  for (const PlannedCommand& command : PlanCheck({Host("192.168.1.1")}, tools))
    lines.push_back(command.line);
  EXPECT_EQ(lines, (std::vector<std::string>{"\"/opt/net tools/ping.exe\" 192.168.1.1\r\n",
                                             "\"/opt/net\ttools/arp.exe\" -a \r\n",
                                             "/opt/tools/nslookup.exe 192.168.1.1\r\n"}));
}

TEST(CommandPlan, DescriptionsAndSkippedTools) {
  const auto plan = PlanCheck({Host("10.0.0.1")}, ToolPaths{"ping.exe", "", "nslookup.exe"});
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].description, "ping 10.0.0.1");
  EXPECT_EQ(plan[1].description, "arp -a");
  EXPECT_TRUE(plan[1].line.empty());
  EXPECT_EQ(plan[2].description, "nslookup 10.0.0.1");
  EXPECT_TRUE(PlanCheck({}, ToolPaths{"ping.exe", "arp.exe", "nslookup.exe"}).empty());
}

TEST(CommandPlan, TheToolsGetTheAddressInDottedDecimalTheDescriptionAsWritten) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"192.168.1.1", "192.168.1.1"},
      // The tools would read a leading 0 as octal: 10.9.9.8, or no address at all.
      {"10.9.9.010", "10.9.9.10"},
      {"010.081.000.003", "10.81.0.3"},
      {" 10.0.0.1", "10.0.0.1"},
      {"1. 2.3.4", "1.2.3.4"},
      {"&1.&2.&3.&4", "1.2.3.4"},
      // No address: handed on as it is, through the platform's quoting.
      {"1.2.3.4 5", QuoteArgumentForInterpreter("1.2.3.4 5")},
  };
  for (const auto& [address, argument] : cases) {
    const auto plan = PlanCheck({Host(address)}, ToolPaths{"ping.exe", "arp.exe", "nslookup.exe"});
    EXPECT_EQ(plan[0].line, "ping.exe " + argument + "\r\n");
    EXPECT_EQ(plan[2].line, "nslookup.exe " + argument + "\r\n");
    EXPECT_EQ(plan[0].description, "ping " + address);
    EXPECT_EQ(plan[2].description, "nslookup " + address);
  }
}

struct QuoteCase {
  std::string address;
  std::string windows;  // as the Windows interpreter gets it
  std::string linux;    // as ours gets it
};

TEST(CommandPlan, QuotesOnlyWhatWouldSplitOrBeInterpreted) {
  const std::vector<QuoteCase> cases = {
      {"192.168.1.1", "192.168.1.1", "192.168.1.1"},
      {"0x7f.0.0.1", "0x7f.0.0.1", "0x7f.0.0.1"},
      {"+1.-0.$a.x1", "+1.-0.$a.x1", "+1.-0.$a.x1"},
      // Leading blanks and tabs stay outside: the interpreter drops them.
      {" 10.0.0.1", " 10.0.0.1", " 10.0.0.1"},
      {" \t10.0.0.1", " \t10.0.0.1", " \t10.0.0.1"},
      // A blank after other characters would split the address.
      {"1. 2.3.4", "\"1. 2.3.4\"", "\"1. 2.3.4\""},
      {" 1.\t2.3.4", " \"1.\t2.3.4\"", " \"1.\t2.3.4\""},
      // Characters the Windows interpreter treats specially; ours takes them as they are.
      {"&1.&2.&3.&4", "\"&1.&2.&3.&4\"", "&1.&2.&3.&4"},
      {" %1.%0.%1.%1", " \"%1.%0.%1.%1\"", " %1.%0.%1.%1"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(QuoteForWindowsInterpreter(c.address), c.windows) << c.address;
    EXPECT_EQ(QuoteAfterLeadingBlanks(c.address, " \t"), c.linux) << c.address;
  }
  for (const std::string special : {"&", "|", "<", ">", "^", "%", "\"", "(", ")"}) {
    const std::string address = "1.2.3." + special + "4";
    EXPECT_EQ(QuoteForWindowsInterpreter(address), "\"" + address + "\"") << address;
  }
}

}  // namespace
