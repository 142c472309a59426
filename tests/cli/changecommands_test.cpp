// --on-change's commands: each in a process group of its own, ended whole at the time
// limit and when the commands stop, so that what a shell started does not live on.
#include "cli/changecommands.h"
#include "support/waituntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include <sys/types.h>

namespace {

/// Whether process pid is gone (or a zombie its new parent has not reaped yet).
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return true;
  return state == "Z" || state == "X";
}

/// The pid the command wrote to file once it is there; 0 when it did not come.
pid_t PidFrom(const std::string& file) {
  pid_t pid = 0;
  WaitUntil([&] {
    std::ifstream in(file);
    return static_cast<bool>(in >> pid);
  });
  return pid;
}

// A shell that starts a sleep of its own and waits for it: the sleep is its child, the
// command's grandchild.
std::vector<std::string> ShellWithASleep(const std::string& pidFile) {
  return {"/bin/sh", "-c", "sleep 30 & echo $! >" + pidFile + "; wait"};
}

TEST(ChangeCommands, AtTheTimeLimitTheCommandsGroupEnds) {
  QTemporaryDir folder;
  const std::string pidFile = folder.filePath("sleep.pid").toStdString();
  ChangeCommands commands(ShellWithASleep(pidFile), std::chrono::milliseconds(500));
  testing::internal::CaptureStderr();
  commands.Run({}, "pc (10.0.0.5) went");
  const pid_t sleep = PidFrom(pidFile);
  ASSERT_GT(sleep, 0);
  EXPECT_TRUE(WaitUntil([&] { return commands.Pending() == 0; }));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("for pc (10.0.0.5) went was stopped after 0.5 s"), std::string::npos)
      << errors;
  EXPECT_TRUE(WaitUntil([&] { return Gone(sleep); }, 10000)) << "the sleep lives on";
  if (!Gone(sleep)) ::kill(sleep, SIGKILL);
}

TEST(ChangeCommands, StoppingEndsEveryCommandsGroup) {
  QTemporaryDir folder;
  const std::string pidFile = folder.filePath("sleep.pid").toStdString();
  pid_t sleep = 0;
  {
    ChangeCommands commands(ShellWithASleep(pidFile), std::chrono::seconds(60));
    commands.Run({}, "pc (10.0.0.5) came");
    sleep = PidFrom(pidFile);
    ASSERT_GT(sleep, 0);
  }  // as the program ends
  EXPECT_TRUE(WaitUntil([&] { return Gone(sleep); }, 10000)) << "the sleep lives on";
  if (!Gone(sleep)) ::kill(sleep, SIGKILL);
}

}  // namespace
