// The Win32 interpreter process and the interpreter's prompt, against the real cmd.exe
// (Wine's in the cross build, which prints its prompt before it reads a command line and
// does not echo a line read from a pipe; the Windows one echoes it).
#include "cmdsession.h"
#include "support/widename.h"
#include "support/workingfolder.h"
#include "engine/commandplan.h"
#include "engine/sequencer.h"
#include "transcript/transcript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Win32Interpreter : public WorkingFolderTest {
protected:
  /// Enters a fresh working folder (named outside ASCII) holding the marker as ping.exe.
  void SetUp() override {
    const fs::path folder = MakeFreshFolder(PathFromUtf8(kWideName));
    fs::copy_file(MarkerProgram(), folder / "ping.exe");
    Enter(folder);
  }
  void TearDown() override {
    process.Terminate();
    // A killed interpreter may still hold its folder open for a moment.
    for (int k = 0; k < 100 && process.IsRunning(); ++k) std::this_thread::sleep_for(20ms);
    WorkingFolderTest::TearDown();
  }

  Win32InterpreterProcess process;
};

TEST_F(Win32Interpreter, StartsRunsAndIsTerminated) {
  EXPECT_FALSE(process.IsRunning());
  process.Start();
  EXPECT_TRUE(process.IsRunning());
  process.Terminate();
  for (int k = 0; k < 250 && process.IsRunning(); ++k) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(process.IsRunning());
}

TEST_F(Win32Interpreter, AProgramThatCannotBeStartedThrowsAStartError) {
  Win32InterpreterProcess missing("lanterix-no-such-interpreter.exe");
  try {
    missing.Start();
    FAIL() << "started";
  } catch (const InterpreterStartError& error) {
    EXPECT_NE(std::string(error.what()).find("\"lanterix-no-such-interpreter.exe\""),
              std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(missing.IsRunning());
  EXPECT_EQ(missing.BytesAvailable(), 0u);
}

TEST_F(Win32Interpreter, OutputStaysReadableAfterTheInterpreterExitedAndErrorsStayApart) {
  process.Start();
  // One line per interpreter, as in a check: Wine's cmd may drop a second line.
  process.Write("lanterix-no-such-command & exit\r\n");
  for (int k = 0; k < 500 && process.IsRunning(); ++k) std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(process.IsRunning());
  process.Write("ping.exe 10.0.0.1\r\n");  // to an interpreter that has gone: dropped
  const Output rest = ReadUntil(process, [](const std::string&) { return false; }, 200ms);
  EXPECT_NE(rest.text.find(Prompt()), std::string::npos) << rest.text;
  EXPECT_EQ(rest.text.find("lanterix-no-such-command"), std::string::npos) << rest.text;
  EXPECT_EQ(process.BytesAvailable(), 0u);
  const std::string errors = process.ReadErrorOutput();
  EXPECT_NE(errors.find("lanterix-no-such-command"), std::string::npos) << errors;
}

TEST_F(Win32Interpreter, AToolFillingStandardErrorDoesNotStall) {
  // About 43 KB on standard error, more than a pipe holds.
  const Output output = RunLine(
      process, "for /L %i in (1,1,1000) do @echo 012345678901234567890123456789012345678 1>&2\r\n");
  EXPECT_TRUE(output.complete) << output.text;
  EXPECT_GE(process.ReadErrorOutput().size(), 1000u * 39);
}

// A stopped command leaves no tool running: the interpreter and the tools it starts are
// in one job, which Terminate ends whole, also after the interpreter itself has exited.
class Win32InterpreterTool : public Win32Interpreter {
protected:
  /// Starts the interpreter with line, which starts the marker; returns the marker's
  /// process, opened to wait for it.
  HANDLE StartMarker(const std::string& line) {
    process.Start();
    if (!ReadUntil(process, EndsWithPrompt).complete) return nullptr;
    process.Write(line);
    DWORD pid = 0;
    for (int k = 0; k < 500 && pid == 0; ++k) {
      std::this_thread::sleep_for(20ms);
      std::ifstream("marker.pid") >> pid;
    }
    return pid == 0 ? nullptr : OpenProcess(SYNCHRONIZE, FALSE, pid);
  }
  /// The marker, pausing a minute before each line after its first.
  const ScopedEnvironmentVariable pause{"LANTERIX_MARKER_PAUSE_MS", "60000"};
  const ScopedEnvironmentVariable pidFile{"LANTERIX_MARKER_PID_FILE", "marker.pid"};
};

TEST_F(Win32InterpreterTool, TerminateEndsTheToolTheInterpreterStarted) {
  const HANDLE tool = StartMarker("ping.exe 10.0.0.1\r\n");
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(WaitForSingleObject(tool, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  process.Terminate();
  EXPECT_EQ(WaitForSingleObject(tool, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(tool);
}

TEST_F(Win32InterpreterTool, TerminateEndsAToolThatOutlivedItsInterpreter) {
  const HANDLE tool = StartMarker("start /b ping.exe 10.0.0.1 & exit\r\n");
  ASSERT_NE(tool, nullptr);
  for (int k = 0; k < 500 && process.IsRunning(); ++k) std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(process.IsRunning());
  EXPECT_EQ(WaitForSingleObject(tool, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  process.Terminate();
  EXPECT_EQ(WaitForSingleObject(tool, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(tool);
}

// How a command ends: the interpreter prints its first prompt before it reads the
// command line; the end of the command is the prompt that follows the command's output.
TEST_F(Win32Interpreter, TheFirstPromptComesBeforeTheCommandAndTheLastFollowsItsOutput) {
  const ScopedEnvironmentVariable pause("LANTERIX_MARKER_PAUSE_MS", "150");
  process.Start();
  Transcript transcript;  // fed chunk by chunk, as the sequencer feeds it
  const Output first = ReadUntil(process, EndsWithPrompt);
  ASSERT_TRUE(first.complete) << first.text;
  for (const std::string& chunk : first.chunks) transcript.Add(chunk);
  // Here the last line already holds the working directory, before any command.
  const std::size_t firstPromptLine = transcript.Count() - 1;
  EXPECT_EQ(transcript.Line(firstPromptLine), Prompt());

  process.Write("ping.exe 192.168.1.1\r\n");
  const Output command = ReadUntil(process, [](const std::string& text) {
    return text.find("Marker done") != std::string::npos && EndsWithPrompt(text);
  });
  ASSERT_TRUE(command.complete) << command.text;
  EXPECT_GT(command.chunks.size(), 1u) << "the marker's pauses should split its output";
  for (const std::string& chunk : command.chunks) transcript.Add(chunk);

  // The lines after the first prompt: the marker's, then an empty line, then the prompt.
  // (Windows' cmd echoes the command line first; Wine's does not.)
  std::vector<std::string> after;
  for (std::size_t k = firstPromptLine + 1; k < transcript.Count(); ++k) {
    const std::string_view line = transcript.Line(k);
    if (!line.empty() && line != "ping.exe 192.168.1.1") after.emplace_back(line);
  }
  ASSERT_EQ(after.size(), 5u) << transcript.Text();
  EXPECT_EQ(after[0].rfind("Marker started: ", 0), 0u) << after[0];
  EXPECT_EQ(after[1], "Marker arguments: 1");
  EXPECT_EQ(after[2], "[192.168.1.1]");
  EXPECT_EQ(after[3], "Marker done");
  EXPECT_EQ(after[4], Prompt());
  EXPECT_EQ(transcript.Line(transcript.Count() - 1), Prompt());
  EXPECT_EQ(process.ReadErrorOutput(), "");
}

// The sequencer against that interpreter: whole checks of three hosts, one command after
// another and side by side, with the marker in place of every tool and its output split
// into pieces. Every command must end at the prompt after the marker's output, never at
// the first prompt, so each run in the transcript holds its own command's output whole.
TEST_F(Win32Interpreter, TheSequencerEndsEveryCommandAtThePromptAfterItsOutput) {
  fs::copy_file(MarkerProgram(), "arp.exe");
  fs::copy_file(MarkerProgram(), "nslookup.exe");
  const ScopedEnvironmentVariable pause("LANTERIX_MARKER_PAUSE_MS", "60");
  TComputers hosts(3);
  for (int n = 0; n < 3; ++n) hosts[n].IPAddress = "10.0.0." + std::to_string(n + 1);
  const std::vector<PlannedCommand> plan =
      PlanCheck(hosts, ToolPaths{"ping.exe", "arp.exe", "nslookup.exe"});

  for (const int jobs : {1, 3}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Transcript transcript;
    CommandSequencer sequencer(
        [] { return std::make_unique<Win32InterpreterProcess>(); }, transcript);
    ASSERT_TRUE(sequencer.Run(plan, InterpreterText(WorkingDirectory()), jobs));
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (sequencer.TimerEnabled() && std::chrono::steady_clock::now() < end) {
      sequencer.Tick();
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(sequencer.TimerEnabled()) << transcript.Text();
    ASSERT_EQ(sequencer.RunEnds().size(), plan.size()) << transcript.Text();

    // Each run: its marker's whole output, with the command's own argument, before the
    // prompt that ends it.
    std::size_t start = 0;
    for (std::size_t k = 0; k < plan.size(); ++k) {
      const std::size_t runEnd = sequencer.RunEnds()[k];
      std::string run;
      for (std::size_t line = start; line <= runEnd; ++line)
        run += std::string(transcript.Line(line)) + "\n";
      const std::string argument =
          plan[k].kind == CommandKind::Arp ? "[-a]" : "[" + hosts[plan[k].host].IPAddress + "]";
      EXPECT_NE(run.find(argument), std::string::npos) << k << ":\n" << run;
      EXPECT_NE(run.find("Marker done"), std::string::npos) << k << ":\n" << run;
      EXPECT_EQ(transcript.Line(runEnd), Prompt()) << k;
      start = runEnd + 1;
    }
    EXPECT_EQ(transcript.Text().find(kStoppedNote), std::string::npos);
  }
}

}  // namespace
