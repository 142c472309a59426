// Linux only: where the Linux build looks for its own interpreter and tools, how it
// quotes for that interpreter, and the working directory as its prompt shows it.
#include "model/utf8path.h"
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

TEST(LinuxPlatform, SearchesBesideTheProgramThenItsLibexecFolder) {
  const std::vector<std::string> folders = ToolSearchFolders();
  ASSERT_EQ(folders.size(), 2u);
  const fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(folders[0], program.parent_path().string());
  EXPECT_EQ(folders[1], (program.parent_path().parent_path() / "libexec" / "lanterix").string());
}

TEST(LinuxPlatform, ArgumentsAreQuotedOnlyWhereOurInterpreterWouldSplitThem) {
  EXPECT_EQ(QuoteArgumentForInterpreter("&1.&2.&3.&4"), "&1.&2.&3.&4");
  EXPECT_EQ(QuoteArgumentForInterpreter("%1.%0.%1.%1"), "%1.%0.%1.%1");
  EXPECT_EQ(QuoteArgumentForInterpreter("1. 2.3.4"), "\"1. 2.3.4\"");
  EXPECT_EQ(QuoteArgumentForInterpreter("1.\t2.3.4"), "\"1.\t2.3.4\"");
  EXPECT_EQ(JoinPath("/opt/tools", "arp.exe"), "/opt/tools/arp.exe");
}

using LinuxWorkingDirectory = WorkingFolderTest;

TEST_F(LinuxWorkingDirectory, IsTheFolderWithoutTrailingSeparatorAndInUtf8) {
  const fs::path folder = MakeFreshFolder(PathFromUtf8(kWideName));
  Enter(folder / "");
  EXPECT_EQ(WorkingDirectory(), Utf8FromPath(folder));
}

TEST_F(LinuxWorkingDirectory, KeepsTheSeparatorAtTheRoot) {
  Enter("/");
  EXPECT_EQ(WorkingDirectory(), "/");
}

}  // namespace
