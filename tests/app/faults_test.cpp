// Faults a check survives: misbehaving tools and interpreters, the user's own commands
// in the middle of a check, and bad description files. After each, Run works again.
#include "checkfixture.h"
#include "app/cmdwindow.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace {

/// The interpreters this test program has started and that still run.
std::vector<pid_t> ChildInterpreters() {
  std::vector<pid_t> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    pid_t pid = 0;
    std::string name;
    char state = 0;
    pid_t parent = 0;
    if (stat >> pid >> name >> state >> parent && parent == getpid() && name == "(cmd)")
      pids.push_back(pid);
  }
  return pids;
}

class FaultsTest : public CheckFixture {
protected:
  FaultsTest() {
    window.SetConsoleWindow(&console);
    Child<QAction>(window, "mOptionsConsole")->setChecked(false);
  }
  /// Time runs 200 times faster for the sequencer, so a command's time limit comes soon.
  void SpeedUpClock() {
    const auto start = std::chrono::steady_clock::now();
    window.Engine().SetClock([start] {
      return start + (std::chrono::steady_clock::now() - start) * 200;
    });
  }
  /// A normal check of 127.0.0.1 after the fault: it answers again.
  void ExpectRunWorksAgain() {
    unsetenv("LANTERIX_FAKE_MODE");
    window.Engine().SetInterpreter("");
    window.Engine().SetClock(std::chrono::steady_clock::now);
    Load(NetworkText({"127.0.0.1"}));
    ASSERT_TRUE(Child<QPushButton>(window, "btRun")->isEnabled());
    const std::size_t reports = boxes.errorReports.size();
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(Cell(ColState, 1), "alive");
    EXPECT_EQ(boxes.errorReports.size(), reports);
  }
  bool WaitForTranscript(const std::string& text) {
    return WaitUntil([&] { return TranscriptHas(text); });
  }

  TfCmd console;
};

struct ToolFault {
  const char* mode;
  std::string transcriptText;  // what the console shows of it
  std::vector<std::string> states;  // acceptable states of the host
};

class ToolFaultTest : public FaultsTest, public testing::WithParamInterface<ToolFault> {};

TEST_P(ToolFaultTest, CheckEndsAndRunWorksAgain) {
  const ToolFault& fault = GetParam();
  setenv("LANTERIX_FAKE_MODE", fault.mode, 1);
  SpeedUpClock();
  Load(NetworkText({"127.0.0.1"}));
  ASSERT_TRUE(RunCheck(60000));
  EXPECT_TRUE(TranscriptHas(fault.transcriptText)) << fault.mode;
  EXPECT_NE(std::find(fault.states.begin(), fault.states.end(), Cell(ColState, 1)),
            fault.states.end())
      << Cell(ColState, 1);
  EXPECT_TRUE(boxes.errorReports.empty());
  EXPECT_EQ(console.ViewText().size() > 0, window.Engine().transcript().Count() > 0);
  ExpectRunWorksAgain();
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolFaultTest,
    testing::Values(
        ToolFault{"hang", "did not finish within 60 seconds", {"unknown"}},
        ToolFault{"flood", std::string(126, 'x'), {"unknown"}},
        ToolFault{"binary", "Pinging", {"dead", "unknown"}},
        ToolFault{"silent", "ping.exe 127.0.0.1", {"unknown"}}),
    [](const testing::TestParamInfo<ToolFault>& info) { return std::string(info.param.mode); });

TEST_F(FaultsTest, InterpreterThatCannotStartEndsTheCheckAfterThreeReports) {
  const std::string notExecutable = folder.Write("not-executable", "#!/bin/false\n");
  for (const std::string& program : {(folder.path() / "missing").string(), notExecutable}) {
    boxes.errorReports.clear();
    window.Engine().SetInterpreter(program);
    Load(NetworkText({"127.0.0.1"}));
    ASSERT_TRUE(RunCheck());
    ASSERT_EQ(boxes.errorReports.size(), 3u) << program;
    EXPECT_NE(boxes.errorReports[0].find("could not be started"), std::string::npos);
    EXPECT_EQ(Cell(ColState, 1), "unknown");
    ExpectRunWorksAgain();
  }
}

TEST_F(FaultsTest, InterpreterKilledInTheMiddleOfACommand) {
  setenv("LANTERIX_FAKE_MODE", "hang", 1);
  SpeedUpClock();
  Load(NetworkText({"127.0.0.1"}));
  window.btRunClick();
  ASSERT_TRUE(WaitForTranscript("ping.exe 127.0.0.1"));
  const std::vector<pid_t> interpreters = ChildInterpreters();
  ASSERT_EQ(interpreters.size(), 1u);
  ::kill(interpreters[0], SIGKILL);
  ASSERT_TRUE(WaitUntil([this] { return !window.Engine().IsRunning(); }, 60000));
  EXPECT_TRUE(TranscriptHas("ended before the command finished"));
  ExpectRunWorksAgain();
}

TEST_F(FaultsTest, RunDuringACheckStartsOverWithoutOldOutput) {
  setenv("LANTERIX_FAKE_MODE", "hang", 1);
  Load(NetworkText({"127.0.0.1", "127.0.0.2"}));
  window.btRunClick();
  ASSERT_TRUE(WaitForTranscript("ping.exe 127.0.0.1"));
  unsetenv("LANTERIX_FAKE_MODE");
  ASSERT_TRUE(RunCheck());
  std::size_t pingLines = 0;
  for (std::size_t i = 0; i < window.Engine().transcript().Count(); ++i)
    pingLines += window.Engine().transcript().Line(i).find("Pinging") != std::string_view::npos;
  EXPECT_EQ(pingLines, 2u);
  EXPECT_EQ(Cell(ColState, 1), "alive");
  EXPECT_EQ(Cell(ColState, 2), "dead");
}

TEST_F(FaultsTest, NewDuringACheckEndsItWithoutEvaluation) {
  setenv("LANTERIX_FAKE_MODE", "hang", 1);
  Load(NetworkText({"127.0.0.1", "127.0.0.2"}));
  window.btRunClick();
  ASSERT_TRUE(WaitForTranscript("ping.exe 127.0.0.1"));
  Load(NetworkText({"127.0.0.3"}));
  EXPECT_FALSE(window.Engine().IsRunning());
  EXPECT_TRUE(WaitUntil([this] { return window.Engine().InterpretersAlive() == 0; }));
  EXPECT_EQ(Cell(ColState, 1), "unknown");
  EXPECT_EQ(Cell(ColIPAddress, 1), "127.0.0.3");
  ExpectRunWorksAgain();
}

TEST_F(FaultsTest, TwentyHostsFillFifteenRows) {
  std::vector<std::string> addresses;
  for (int i = 1; i <= 20; ++i) addresses.push_back("127.0.0." + std::to_string(i));
  Load(NetworkText(addresses));
  ASSERT_EQ(window.Hosts().size(), 20u);
  ASSERT_TRUE(RunCheck(60000));
  for (int row = 1; row <= 15; ++row)
    EXPECT_EQ(Cell(ColState, row), row == 1 ? "alive" : "dead") << row;
  EXPECT_EQ(Cell(ColMACAddress, 2), "00-11-22-33-44-02");
  EXPECT_TRUE(boxes.errorReports.empty());
}

// Description files that are not what they should be: a clear message, no crash, and a
// good file loads afterwards.
TEST_F(FaultsTest, BadDescriptionFiles) {
  std::filesystem::create_directory(folder.path() / "folder.nwd");
  const std::string unreadable = folder.Write("unreadable.nwd", NetworkText({"127.0.0.1"}));
  ::chmod(unreadable.c_str(), 0);
  std::string binary(4096, '\0');
  std::mt19937 random(7);
  for (char& byte : binary) byte = static_cast<char>(random());
  std::string huge = "Huge\nDNS=10.0.0.1\n";
  for (int i = 0; i < 100000; ++i)
    huge += "pc              10." + std::to_string(i / 65536) + "." +
            std::to_string(i / 256 % 256) + "." + std::to_string(i % 256 + 0) + "\n";

  struct Case {
    std::string file;
    bool ioError;
  };
  const std::vector<Case> cases = {
      {(folder.path() / "folder.nwd").string(), true},
      {(folder.path() / "deleted.nwd").string(), true},
      {folder.Write("empty.nwd", ""), false},
      {folder.Write("binary.nwd", binary), false},
  };
  for (const Case& c : cases) {
    boxes.errorReports.clear();
    boxes.boxes.clear();
    boxes.fileToOpen = c.file;
    window.mNetworkNewClick();
    EXPECT_EQ(boxes.errorReports.size(), c.ioError ? 1u : 0u) << c.file;
    EXPECT_EQ(boxes.boxes.size(), c.ioError ? 0u : 1u) << c.file;
    if (c.ioError) {
      EXPECT_NE(boxes.errorReports[0].find(c.file), std::string::npos);
    }
  }
  if (geteuid() != 0) {  // root reads any file
    boxes.errorReports.clear();
    boxes.fileToOpen = unreadable;
    window.mNetworkNewClick();
    EXPECT_EQ(boxes.errorReports.size(), 1u);
  }

  boxes.boxes.clear();
  boxes.fileToOpen = folder.Write("huge.nwd", huge);
  window.mNetworkNewClick();
  // 10.0.0.0 and 10.0.0.255 are no host addresses: the first bad one is host 1.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(window.Hosts().size(), 100000u);
  ExpectRunWorksAgain();
}

}  // namespace
