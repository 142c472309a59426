#include "cli/limits.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ProcFolder : public testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("lanterix-limits-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Process(const std::string& pid, const std::string& uidLine, int threads) {
    fs::create_directories(root_ / pid);
    std::ofstream(root_ / pid / "status") << "Name:\tprogram\nUmask:\t0022\nState:\tS (sleeping)\n"
                                          << "Uid:\t" << uidLine << "\nGid:\t1000\t1000\t1000\t1000\n"
                                          << "Threads:\t" << threads << "\n";
  }

  fs::path root_;
};

// The limit on processes counts every thread: a process of five threads is five tasks.
TEST_F(ProcFolder, CountsTheThreadsOfTheUsersProcessesOnce) {
  Process("100", "1000\t1000\t1000\t1000", 5);
  Process("200", "1000\t0\t0\t0", 1);    // the real user counts, not the effective one
  Process("300", "0\t1000\t1000\t1000", 9);  // another user's
  fs::create_directories(root_ / "400");  // gone before its status could be read
  fs::create_directories(root_ / "sys");
  fs::create_directory_symlink(root_ / "100", root_ / "self");
  EXPECT_EQ(TasksOfUser(root_, 1000), 6);
  EXPECT_EQ(TasksOfUser(root_, 0), 9);
}

TEST_F(ProcFolder, ReadsTheThreadsOfALiveProcess) {
  fs::create_directory_symlink("/proc/" + std::to_string(getpid()),
                               root_ / std::to_string(getpid()));
  const long before = TasksOfUser(root_, getuid());
  ASSERT_GE(before, 1);
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  std::vector<std::thread> threads;
  for (int k = 0; k < 3; ++k) {
    threads.emplace_back([&] {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return done; });
    });
  }
  EXPECT_EQ(TasksOfUser(root_, getuid()), before + 3);
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_all();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
