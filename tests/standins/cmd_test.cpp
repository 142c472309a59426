// The interpreter stand-in, run locally: the session shape the main program relies on,
// plain-character command lines, program lookup, and the child's end with the
// interpreter.

#include "standins/runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string kBin = runner::OwnFolder();
const std::string kCmd = kBin + "/cmd";
const std::string kProbe = kBin + "/standins_argv_probe";
const std::string kBanner = "Lanterix command interpreter 1.0 (Linux)\r\n\r\n";

// A fresh working directory for one test, removed afterwards.
class PlatformCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lanterix-cmd-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
    prompt_ = dir_.string() + ">";
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  runner::Result Cmd(const std::string& input) { return runner::Run({kCmd}, runner::WithInput(input)); }

  fs::path dir_, old_;
  std::string prompt_;
};

TEST_F(PlatformCmd, SessionShowsBannerPromptEchoOutputBlankLineAndPrompt) {
  const auto r = Cmd(kProbe + " a b\r\n");
  EXPECT_EQ(r.out, kBanner + prompt_ + kProbe + " a b\r\n" + "[a]\r\n[b]\r\n" + "\r\n" + prompt_);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(PlatformCmd, EmptyLinesGiveAFreshPromptAndBareLfEndsALineToo) {
  const auto r = Cmd("\r\n  \n" + kProbe + " x\n");
  EXPECT_EQ(r.out, kBanner + prompt_ + "\r\n" + prompt_ + "  \r\n" + prompt_ + kProbe + " x\r\n" +
                       "[x]\r\n\r\n" + prompt_);
}

TEST_F(PlatformCmd, UnknownProgramGivesTheWindowsMessageOnStandardError) {
  const auto r = Cmd("nosuch-program x\r\n");
  EXPECT_EQ(r.out, kBanner + prompt_ + "nosuch-program x\r\n\r\n" + prompt_);
  EXPECT_EQ(r.err,
            "'nosuch-program' is not recognized as an internal or external command,\r\n"
            "operable program or batch file.\r\n");
}

TEST_F(PlatformCmd, SpecialCharactersArePlainAndStartNoSecondProgram) {
  // Were any of these an operator, touch would create the file "mark".
  const struct {
    std::string arguments;
    std::string printed;
  } cases[] = {
      {"x & touch mark", "[x]\r\n[&]\r\n[touch]\r\n[mark]\r\n"},
      {"x&&touch mark", "[x&&touch]\r\n[mark]\r\n"},
      {"x | touch mark", "[x]\r\n[|]\r\n[touch]\r\n[mark]\r\n"},
      {"x >mark", "[x]\r\n[>mark]\r\n"},
      {"<mark", "[<mark]\r\n"},
      {"%1.%0.%1.%1 %PATH% $HOME", "[%1.%0.%1.%1]\r\n[%PATH%]\r\n[$HOME]\r\n"},
      {"^&1.^(2).3.4 (touch mark)", "[^&1.^(2).3.4]\r\n[(touch]\r\n[mark)]\r\n"},
      {"`touch mark` $(touch mark);touch mark", "[`touch]\r\n[mark`]\r\n[$(touch]\r\n[mark);touch]\r\n[mark]\r\n"},
      {"\"a & b\" \"\" 'c d'", "[a & b]\r\n[]\r\n['c]\r\n[d']\r\n"},
  };
  for (const auto& c : cases) {
    const auto r = Cmd(kProbe + " " + c.arguments + "\r\n");
    EXPECT_EQ(r.out, kBanner + prompt_ + kProbe + " " + c.arguments + "\r\n" + c.printed + "\r\n" + prompt_)
        << c.arguments;
    EXPECT_FALSE(fs::exists(dir_ / "mark")) << c.arguments;
  }
}

TEST_F(PlatformCmd, BareNamesAreLookedForInTheWorkingDirectoryFirstThenAlongPath) {
  // "tool" in the working directory wins over "tool" in a PATH folder; a folder named like
  // a program does not count.
  fs::create_directory(dir_ / "pathdir");
  fs::copy_file(kProbe, dir_ / "tool");
  std::ofstream(dir_ / "pathdir" / "tool") << "#!/bin/sh\necho from-path\n";
  std::ofstream(dir_ / "pathdir" / "other") << "#!/bin/sh\necho other-from-path\n";
  fs::permissions(dir_ / "pathdir" / "tool", fs::perms::owner_all);
  fs::permissions(dir_ / "pathdir" / "other", fs::perms::owner_all);
  fs::create_directory(dir_ / "folder.exe");
  const std::string oldPath = std::getenv("PATH");
  ::setenv("PATH", (dir_ / "pathdir").c_str(), 1);
  const auto r = Cmd("tool here\nother\n\"pathdir/other\"\nfolder.exe\n");
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(r.out, kBanner + prompt_ + "tool here\r\n[here]\r\n\r\n" + prompt_ + "other\r\nother-from-path\n\r\n" +
                       prompt_ + "\"pathdir/other\"\r\nother-from-path\n\r\n" + prompt_ + "folder.exe\r\n\r\n" +
                       prompt_);
  EXPECT_EQ(r.err, "'folder.exe' is not recognized as an internal or external command,\r\n"
                   "operable program or batch file.\r\n");
}

TEST_F(PlatformCmd, FirstPromptNeverArrivesWithoutTheEchoedCommand) {
  // The main program writes its line right after the start and takes a last line holding
  // the working directory for the end of the command: the prompt must come with the echo.
  for (int round = 0; round < 20; ++round) {
    const auto r = runner::Run({kCmd}, runner::UntilOutput("[x]", kProbe + " x\r\n"));
    ASSERT_GE(r.firstOutputSeconds, 0) << r.out;
    std::string seen;
    for (const auto& chunk : r.outChunks) {
      seen += chunk;
      if (seen.find("[x]") != std::string::npos) break;
      EXPECT_FALSE(seen.ends_with(prompt_)) << "a bare prompt reached the reader";
    }
  }
}

TEST_F(PlatformCmd, WithoutInputThePromptStillAppearsAndWaits) {
  const auto r = runner::Run({kCmd}, runner::UntilOutput(prompt_));
  EXPECT_EQ(r.out, kBanner + prompt_);
  EXPECT_FALSE(r.timedOut);
}

TEST_F(PlatformCmd, OverlongLinesAreRefusedAndTheNextLineRuns) {
  const auto r = Cmd(std::string(20000, 'x') + "\n" + kProbe + " after\n");
  EXPECT_EQ(r.out, kBanner + prompt_ + "\r\n\r\n" + prompt_ + kProbe + " after\r\n[after]\r\n\r\n" + prompt_);
  EXPECT_EQ(r.err, "The input line is too long.\r\n");
}

// State letter of a process from /proc ('Z' zombie), or 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

TEST_F(PlatformCmd, KillingTheInterpreterEndsTheProgramItStarted) {
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  const int null = ::open("/dev/null", O_WRONLY);
  const pid_t cmd = standin::StartProgram(kCmd, {kCmd}, {in[0], null, null});
  ::close(in[0]);
  ::close(null);
  ASSERT_GT(cmd, 0);
  const std::string line = "sleep 30\n";
  ASSERT_EQ(::write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));

  pid_t child = 0;
  const std::string children = "/proc/" + std::to_string(cmd) + "/task/" + std::to_string(cmd) + "/children";
  for (int i = 0; i < 200 && child == 0; ++i) {
    std::ifstream(children) >> child;
    if (child == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(child, 0) << "the interpreter started no program";
  ::kill(cmd, SIGKILL);
  standin::WaitProgram(cmd);
  char state = 'S';
  for (int i = 0; i < 200; ++i) {
    state = ProcessState(child);
    if (state == 0 || state == 'Z') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(state == 0 || state == 'Z') << "the started program outlived the interpreter";
  if (state != 0 && state != 'Z') ::kill(child, SIGKILL);
  ::close(in[1]);
}

}  // namespace
