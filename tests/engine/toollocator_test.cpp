#include "engine/toollocator.h"
#include "support/recordingmessages.h"
#include "support/widename.h"
#include "model/utf8path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh working directory and three empty search folders, removed afterwards.
class ToolLocator : public ::testing::Test {
protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("lanterix-locator-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "work");
    for (const char* name : {"first", "second", "third"}) {
      fs::create_directories(root_ / name);
      folders.push_back((root_ / name).string());
    }
    previous_ = fs::current_path();
    fs::current_path(root_ / "work");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  static void MakeFile(const fs::path& path) { std::ofstream(path) << "tool"; }
  fs::path Work() const { return root_ / "work"; }

  std::vector<std::string> folders;
  RecordingMessages messages;

private:
  fs::path root_;
  fs::path previous_;
};

TEST_F(ToolLocator, TheLastSearchFolderGivesFolderSeparatorAndFileName) {
  for (const char* tool : {"ping", "arp", "nslookup"})
    MakeFile(fs::path(folders[2]) / (std::string(tool) + ".exe"));
  EXPECT_EQ(FindWindowsCommand("arp", messages, folders), JoinPath(folders[2], "arp.exe"));
  EXPECT_EQ(FindWindowsCommand("nslookup", messages, folders),
            JoinPath(folders[2], "nslookup.exe"));
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(ToolLocator, EarlierFolderWins) {
  MakeFile(fs::path(folders[1]) / "ping.exe");
  MakeFile(fs::path(folders[2]) / "ping.exe");
  EXPECT_EQ(FindWindowsCommand("ping", messages, folders), JoinPath(folders[1], "ping.exe"));
}

TEST_F(ToolLocator, FindsToolsInAFolderWhoseNameHoldsCharactersOutsideAscii) {
  const fs::path folder = fs::path(folders[0]) / PathFromUtf8(kWideName);
  fs::create_directory(folder);
  MakeFile(folder / "arp.exe");
  EXPECT_EQ(FindWindowsCommand("arp", messages, {Utf8FromPath(folder)}),
            JoinPath(Utf8FromPath(folder), "arp.exe"));
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(ToolLocator, WorkingDirectoryWinsWithTheBareFileName) {
  MakeFile(Work() / "ping.exe");
  MakeFile(fs::path(folders[0]) / "ping.exe");
  EXPECT_EQ(FindWindowsCommand("ping", messages, folders), "ping.exe");
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(ToolLocator, OnlyRegularFilesCount) {
  fs::create_directory(Work() / "ping.exe");
  fs::create_directory(fs::path(folders[0]) / "ping.exe");
  MakeFile(fs::path(folders[1]) / "ping.exe");
  EXPECT_EQ(FindWindowsCommand("ping", messages, folders), JoinPath(folders[1], "ping.exe"));
}

struct MissingCase {
  const char* tool;
  MessageKind kind;
};

class ToolLocatorMissing : public ToolLocator, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ToolLocatorMissing, ShowsTheFileErrorBox) {
  fs::create_directory(Work() / (std::string(GetParam().tool) + ".exe"));  // a folder, not a tool
  EXPECT_EQ(FindWindowsCommand(GetParam().tool, messages, folders), "");
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].kind, GetParam().kind);
  EXPECT_EQ(messages.boxes[0].caption, "File error");
  EXPECT_EQ(messages.boxes[0].text,
            "The Windows \"" + std::string(GetParam().tool) + "\" command has not been found!");
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolLocatorMissing,
                         ::testing::Values(MissingCase{"ping", MessageKind::Error},
                                           MissingCase{"arp", MessageKind::Warning},
                                           MissingCase{"nslookup", MessageKind::Warning}),
                         [](const auto& info) { return std::string(info.param.tool); });

}  // namespace
