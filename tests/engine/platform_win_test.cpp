// Windows only: the system's folders and interpreter, backslashes, the quoting for cmd,
// and the working directory as cmd's prompt shows it, through the wide API.
#include "model/utf8path.h"
#include "support/recordingmessages.h"
#include "support/widename.h"
#include "support/workingfolder.h"
#include "engine/sequencer.h"
#include "engine/toollocator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(WindowsPlatform, SearchesTheSystemFoldersInOrderWithTheSystemsInterpreter) {
  EXPECT_EQ(ToolSearchFolders(), (std::vector<std::string>{"C:\\Windows", "C:\\Windows\\System",
                                                           "C:\\Windows\\System32"}));
  EXPECT_EQ(InterpreterProgram(), "cmd");
  EXPECT_EQ(JoinPath("C:\\Windows\\System32", "arp.exe"), "C:\\Windows\\System32\\arp.exe");
}

TEST(WindowsPlatform, AddressesHoldingCharactersSpecialToCmdAreQuoted) {
  for (const std::string address : {"&1.&2.&3.&4", "%1.%0.%1.%1", "1. 2.3.4", "1.\t2.3.4"})
    EXPECT_EQ(QuoteArgumentForInterpreter(address), "\"" + address + "\"") << address;
  for (const std::string address : {"192.168.1.1", "0x7f.$0.+0.1"})
    EXPECT_EQ(QuoteArgumentForInterpreter(address), address);
}

class WindowsWorkingFolder : public WorkingFolderTest {
protected:
  RecordingMessages messages;
};

TEST_F(WindowsWorkingFolder, FindsTheSystemsPingAndArpInSystem32) {
  Enter(MakeFreshFolder("work"));
  EXPECT_EQ(FindWindowsCommand("ping", messages), "C:\\Windows\\System32\\ping.exe");
  EXPECT_EQ(FindWindowsCommand("arp", messages), "C:\\Windows\\System32\\arp.exe");
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(WindowsWorkingFolder, AToolInTheWorkingDirectoryWinsWithItsBareName) {
  const fs::path folder = MakeFreshFolder(PathFromUtf8(kWideName));
  Enter(folder);
  std::filesystem::copy_file("C:\\Windows\\System32\\arp.exe", folder / "ping.exe");
  EXPECT_EQ(FindWindowsCommand("ping", messages), "ping.exe");
}

TEST_F(WindowsWorkingFolder, WorkingDirectoryIsTheWideFolderNameInUtf8) {
  const fs::path folder = MakeFreshFolder(PathFromUtf8(kWideName));
  Enter(folder / "");
  EXPECT_EQ(WorkingDirectory(), Utf8FromPath(folder));
  EXPECT_EQ(WorkingDirectory().find('/'), std::string::npos);
}

TEST_F(WindowsWorkingFolder, WorkingDirectoryKeepsTheBackslashAtADrivesRoot) {
  const fs::path root = MakeFreshFolder("work").root_path();  // the temporary folder's drive
  Enter(root);
  EXPECT_EQ(WorkingDirectory(), Utf8FromPath(root));
  EXPECT_EQ(WorkingDirectory().back(), '\\');
}

}  // namespace
