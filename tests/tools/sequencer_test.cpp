#include "tools/sequencer.h"

#include "fakeinterpreter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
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
    sequencer.currentDirectory = [] { return std::string(FakeInterpreter::kCwd); };
    sequencer.onEndOfSequence = [this] { ++evaluations; };
    sequencer.now = [this] { return clock; };
  }

  void Tick() {
    fake.Step();
    sequencer.Tick();
  }
  /// Ticks until the timer goes off; returns the number of ticks.
  int TickToEnd(int limit = 200) {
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
  std::tuple<std::string, bool, int> State() const {
    return {sequencer.sCommand, sequencer.bRunning, sequencer.iHost};
  }
  bool TranscriptHas(std::string_view text) const {
    return transcript.Text().find(text) != std::string::npos;
  }
  void AdvanceTo(std::chrono::seconds t) { clock = std::chrono::steady_clock::time_point{} + t; }

  TComputers hosts = {Host("192.168.1.1"), Host("192.168.1.2")};
  std::string pingPath = "C:\\Windows\\System32\\ping.exe";
  std::string arpPath = "C:\\Windows\\System32\\arp.exe";
  std::string nslookupPath = "C:\\Windows\\System32\\nslookup.exe";
  FakeInterpreter fake;
  Transcript transcript;
  CommandSequencer sequencer{fake, transcript, hosts, pingPath, arpPath, nslookupPath};
  int evaluations = 0;
  std::chrono::steady_clock::time_point clock{};
};

const std::string kPing1 = "C:\\Windows\\System32\\ping.exe 192.168.1.1\r\n";
const std::string kPing2 = "C:\\Windows\\System32\\ping.exe 192.168.1.2\r\n";
const std::string kArp = "C:\\Windows\\System32\\arp.exe -a \r\n";
const std::string kNslookup1 = "C:\\Windows\\System32\\nslookup.exe 192.168.1.1\r\n";
const std::string kNslookup2 = "C:\\Windows\\System32\\nslookup.exe 192.168.1.2\r\n";

// ---- the state table ------------------------------------------------------------------

TEST_F(Sequencer, TwoHostsWalkTheStateTable) {
  ASSERT_TRUE(sequencer.Run());
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 0));
  // One row per tick: issue a command, then its prompt ends it.
  const std::vector<std::tuple<std::string, bool, int>> afterTick = {
      {"ping", true, 0},     {"ping", false, 1},     {"ping", true, 1},     {"arp", false, 0},
      {"arp", true, 0},      {"nslookup", false, 0}, {"nslookup", true, 0}, {"nslookup", false, 1},
      {"nslookup", true, 1}, {"nslookup", true, 1}};
  for (std::size_t i = 0; i < afterTick.size(); ++i) {
    ASSERT_TRUE(sequencer.TimerEnabled()) << "tick " << i;
    Tick();
    EXPECT_EQ(State(), afterTick[i]) << "tick " << i;
  }
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_EQ(evaluations, 1);
}

TEST_F(Sequencer, TwoHostsSendTheFiveLinesEachToAFreshInterpreter) {
  sequencer.Run();
  TickToEnd();
  EXPECT_EQ(WrittenBytes(),
            (std::vector<std::string>{kPing1, kPing2, kArp, kNslookup1, kNslookup2}));
  EXPECT_EQ(fake.starts, 5);
  EXPECT_EQ(fake.terminates, 5);
  for (std::size_t i = 0; i < fake.written.size(); ++i) {
    EXPECT_EQ(fake.written[i].interpreter, static_cast<int>(i) + 1);
    EXPECT_TRUE(fake.written[i].toRunning);
  }
  // Each interpreter's output went in as one chunk.
  const std::string answer = FakeInterpreter::FirstPrompt() + kPing1 + fake.toolOutput + "\r\n" +
                             FakeInterpreter::Prompt() + "\r\n";
  EXPECT_EQ(transcript.Text().substr(0, answer.size()), answer);
  EXPECT_EQ(fake.largestReadRequest, CommandSequencer::kReadBufferSize - 1);
}

struct SkipCase {
  const char* name;
  bool haveArp;
  bool haveNslookup;
  std::vector<std::string> lines;
};

class SequencerSkip : public Sequencer, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SequencerSkip, MissingToolsSendNothingButStillTakeAnInterpreter) {
  if (!GetParam().haveArp) arpPath.clear();
  if (!GetParam().haveNslookup) nslookupPath.clear();
  sequencer.Run();
  TickToEnd();
  EXPECT_EQ(WrittenBytes(), GetParam().lines);
  EXPECT_EQ(fake.starts, 5);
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
  sequencer.Run();
  Tick();  // start and write ping 1
  // The echoed command holds the working directory, but the last line is empty.
  fake.pending.back() += kPing1;
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), true, 0));
  fake.pending.push_back("Pinging 192.168.1.1 with 32 bytes of data:\r\n");
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), true, 0));
  Tick();  // nothing new: still waiting
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), true, 0));
  fake.pending.push_back("\r\n" + FakeInterpreter::Prompt());
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 1));
  EXPECT_EQ(fake.terminates, 1);
}

TEST_F(Sequencer, ADrainEndingOnTheFirstPromptEndsTheCommand) {
  fake.autoRespond = false;
  sequencer.Run();
  Tick();  // the first prompt alone becomes readable on the next tick
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 1));
  EXPECT_EQ(transcript.Line(transcript.Count() - 1), FakeInterpreter::Prompt());
  Tick();
  EXPECT_EQ(fake.starts, 2);
  EXPECT_EQ(fake.written.back().bytes, kPing2);
}

TEST_F(Sequencer, ReadsAtMostTheBufferLessOneAndStopsAtAZeroByte) {
  fake.autoRespond = false;
  sequencer.Run();
  Tick();
  fake.pending.back() += kPing1 + std::string(100000, 'x');
  Tick();
  fake.pending.push_back(std::string("Reply\0garbage", 13));
  Tick();
  // The first prompt and echo, the rest of the long output, the text before the zero byte.
  ASSERT_GE(transcript.Count(), 3u);
  const std::size_t n = transcript.Count();
  const std::size_t firstPart =
      CommandSequencer::kReadBufferSize - 1 - FakeInterpreter::FirstPrompt().size() - kPing1.size();
  EXPECT_EQ(transcript.Line(n - 3), std::string(firstPart, 'x'));
  EXPECT_EQ(transcript.Line(n - 2), std::string(100000 - firstPart, 'x'));
  EXPECT_EQ(transcript.Line(n - 1), "Reply");
}

// ---- end of a check, Run ------------------------------------------------------------

TEST_F(Sequencer, EndOfSequenceEvaluatesOnceAndLeavesRunningTrueUntilTheNextRun) {
  sequencer.Run();
  TickToEnd();
  EXPECT_EQ(evaluations, 1);
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_TRUE(sequencer.bRunning);
  sequencer.Tick();  // a late tick changes nothing
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(fake.starts, 5);

  ASSERT_TRUE(sequencer.Run());
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 0));
  EXPECT_TRUE(sequencer.TimerEnabled());
  EXPECT_EQ(transcript.Count(), 0u);
  TickToEnd();
  EXPECT_EQ(evaluations, 2);
}

TEST_F(Sequencer, RunWithoutHostsDoesNothing) {
  hosts.clear();
  transcript.Add("kept");
  EXPECT_FALSE(sequencer.Run());
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_EQ(transcript.Text(), "kept\r\n");
  EXPECT_EQ(fake.starts, 0);
}

// ---- mended faults -----------------------------------------------------------------

TEST_F(Sequencer, AShorterHostListEndsTheCheckInsteadOfIndexingPastIt) {
  sequencer.Run();
  Tick();
  Tick();  // ping 1 ended; next is ping 2
  Tick();  // ping 2 issued, interpreter running
  hosts.resize(1);
  Tick();
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_FALSE(fake.running);
  EXPECT_EQ(fake.written.size(), 2u);
  EXPECT_EQ(evaluations, 0);
}

TEST_F(Sequencer, AnEmptiedHostListEndsTheCheckDuringArp) {
  sequencer.Run();
  while (sequencer.sCommand != "arp") Tick();
  hosts.clear();
  Tick();
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_EQ(fake.written.size(), 2u);
  EXPECT_EQ(evaluations, 0);
}

TEST_F(Sequencer, ThreeFailedStartsInARowEndTheCheck) {
  fake.failingStarts = 3;
  sequencer.Run();
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_TRUE(sequencer.TimerEnabled());
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_FALSE(sequencer.TimerEnabled());
  EXPECT_TRUE(fake.written.empty());

  // Run works again, and its count starts afresh.
  fake.failingStarts = 2;
  ASSERT_TRUE(sequencer.Run());
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_NO_THROW(Tick());
  EXPECT_EQ(fake.written.size(), 1u);
}

TEST_F(Sequencer, ASuccessfulStartResetsTheFailureCount) {
  sequencer.Run();
  fake.failingStarts = 2;
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_THROW(Tick(), InterpreterStartError);
  Tick();  // starts; ping 1 issued
  Tick();  // ping 1 ended
  fake.failingStarts = 2;
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_THROW(Tick(), InterpreterStartError);
  EXPECT_TRUE(sequencer.TimerEnabled());
  TickToEnd();
  EXPECT_EQ(WrittenBytes(),
            (std::vector<std::string>{kPing1, kPing2, kArp, kNslookup1, kNslookup2}));
  EXPECT_EQ(evaluations, 1);
}

TEST_F(Sequencer, NothingIsWrittenToAKilledInterpreterThatHasNotExited) {
  fake.exitDelaySteps = 3;
  sequencer.Run();
  TickToEnd();
  EXPECT_EQ(WrittenBytes(),
            (std::vector<std::string>{kPing1, kPing2, kArp, kNslookup1, kNslookup2}));
  EXPECT_EQ(fake.starts, 5);
  for (const auto& w : fake.written) EXPECT_TRUE(w.toRunning) << w.bytes;
  EXPECT_EQ(evaluations, 1);
}

TEST_F(Sequencer, TheNextCommandWaitsWhileTheKilledInterpreterRuns) {
  fake.exitDelaySteps = 3;
  sequencer.Run();
  Tick();
  Tick();  // ping 1 ended, interpreter killed
  fake.pending.push_back("late output of the killed interpreter");
  Tick();
  Tick();
  EXPECT_EQ(fake.starts, 1);
  EXPECT_EQ(fake.written.size(), 1u);
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 1));
  Tick();  // it has exited now
  EXPECT_EQ(fake.starts, 2);
  EXPECT_EQ(fake.written.back().bytes, kPing2);
  EXPECT_FALSE(TranscriptHas("late output"));
}

TEST_F(Sequencer, RunDuringACheckStopsTheOldInterpreterAndDropsItsOutput) {
  fake.autoRespond = false;
  fake.exitDelaySteps = 2;
  sequencer.Run();
  Tick();
  fake.pending.back() += kPing1 + "Pinging 192.168.1.1";
  Tick();
  ASSERT_TRUE(TranscriptHas("Pinging"));
  fake.pending.push_back(" with 32 bytes of data:\r\nold answer\r\n");

  ASSERT_TRUE(sequencer.Run());
  EXPECT_EQ(fake.terminates, 1);
  EXPECT_EQ(transcript.Count(), 0u);
  Tick();  // the old interpreter still runs: its output is read away
  EXPECT_EQ(fake.starts, 1);
  EXPECT_EQ(fake.written.size(), 1u);
  Tick();  // it has exited: a fresh one gets ping 1
  EXPECT_EQ(fake.starts, 2);
  EXPECT_EQ(fake.written.back().bytes, kPing1);
  EXPECT_TRUE(fake.written.back().toRunning);
  EXPECT_FALSE(TranscriptHas("old answer"));
  EXPECT_FALSE(TranscriptHas("Pinging"));
}

TEST_F(Sequencer, AnInterpreterThatDiesMidCommandEndsTheCommand) {
  fake.autoRespond = false;
  sequencer.Run();
  Tick();
  fake.pending.back() += kPing1 + "Pinging 192.168.1.1 with 32 bytes of data:";
  fake.running = false;  // killed from outside; its last output is still readable
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 1));
  const std::size_t n = transcript.Count();
  EXPECT_EQ(transcript.Line(n - 2), "Pinging 192.168.1.1 with 32 bytes of data:");
  EXPECT_EQ(transcript.Line(n - 1),
            "*** The command interpreter ended before the command finished.");
  // The check goes on with a fresh interpreter and ends normally.
  fake.autoRespond = true;
  TickToEnd();
  EXPECT_EQ(fake.written.size(), 5u);
  EXPECT_EQ(evaluations, 1);
}

TEST_F(Sequencer, AnInterpreterThatDiesSilentlyEndsTheCommand) {
  fake.autoRespond = false;
  sequencer.Run();
  Tick();
  fake.pending.clear();
  fake.running = false;
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 1));
  EXPECT_EQ(transcript.Line(transcript.Count() - 1),
            "*** The command interpreter ended before the command finished.");
}

TEST_F(Sequencer, ACommandRunningTooLongIsStopped) {
  fake.autoRespond = false;
  sequencer.Run();
  AdvanceTo(5s);
  Tick();  // ping 1 issued at 5 s
  fake.pending.back() += kPing1;
  AdvanceTo(5s + CommandSequencer::kCommandTimeLimit - 1s);
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), true, 0));
  AdvanceTo(5s + CommandSequencer::kCommandTimeLimit);
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), false, 1));
  EXPECT_EQ(fake.terminates, 1);
  EXPECT_EQ(transcript.Line(transcript.Count() - 1),
            "*** The command did not finish within 60 seconds and was stopped.");
  // The next command gets its own full time.
  Tick();  // ping 2 issued at 65 s
  fake.pending.back() += kPing2;
  AdvanceTo(5s + 2 * CommandSequencer::kCommandTimeLimit - 1s);
  Tick();
  EXPECT_EQ(State(), std::make_tuple(std::string("ping"), true, 1));
}

// ---- command lines ------------------------------------------------------------------

TEST_F(Sequencer, ToolPathsWithBlanksOrTabsAreQuoted) {
  pingPath = "/opt/net tools/ping.exe";
  arpPath = "/opt/net\ttools/arp.exe";
  nslookupPath = "/opt/tools/nslookup.exe";
  sequencer.Run();
  TickToEnd();
  EXPECT_EQ(WrittenBytes(), (std::vector<std::string>{"\"/opt/net tools/ping.exe\" 192.168.1.1\r\n",
                                                      "\"/opt/net tools/ping.exe\" 192.168.1.2\r\n",
                                                      "\"/opt/net\ttools/arp.exe\" -a \r\n",
                                                      "/opt/tools/nslookup.exe 192.168.1.1\r\n",
                                                      "/opt/tools/nslookup.exe 192.168.1.2\r\n"}));
}

TEST_F(Sequencer, TheAddressGoesThroughThePlatformsQuoting) {
  hosts = {Host("&1.&2.&3.&4")};
  sequencer.Run();
  TickToEnd();
  ASSERT_EQ(fake.written.size(), 3u);
  EXPECT_EQ(fake.written[0].bytes,
            pingPath + " " + QuoteArgumentForInterpreter("&1.&2.&3.&4") + "\r\n");
  EXPECT_EQ(fake.written[2].bytes,
            nslookupPath + " " + QuoteArgumentForInterpreter("&1.&2.&3.&4") + "\r\n");
}

TEST(WindowsQuoting, SpecialCharactersBlanksAndTabsAreEnclosedInQuotes) {
  for (const std::string special : {"&", "|", "<", ">", "^", "%", "\"", "(", ")", " ", "\t"}) {
    const std::string address = "1.2.3." + special + "4";
    EXPECT_EQ(QuoteForWindowsInterpreter(address), "\"" + address + "\"") << address;
  }
  for (const std::string plain : {"192.168.1.1", "0x7f.0.0.1", "+1.-0.$a.x1"})
    EXPECT_EQ(QuoteForWindowsInterpreter(plain), plain);
}

}  // namespace
