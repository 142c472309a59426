#include "model/utf8path.h"
#include "support/widename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kName = kWideName;

TEST(Utf8Path, NamesOutsideAsciiMakeTheRoundTrip) {
#ifdef _WIN32
  // Decoded as UTF-8, not in the ANSI code page.
  EXPECT_EQ(PathFromUtf8(kName).native(), L"B\u00FCro-\u65E5\u672C-\u03A9");
#else
  EXPECT_EQ(PathFromUtf8(kName).native(), kName);
#endif
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(kName)), kName);
}

#ifndef _WIN32
TEST(Utf8Path, LinuxKeepsBytesThatAreNoUtf8) {
  const std::string bytes = "\xFF\xFE-\xC3.nwd";
  EXPECT_EQ(PathFromUtf8(bytes).native(), bytes);
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(bytes)), bytes);
}
#endif

struct FolderCase {
  std::string fileName;
  std::string folder;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.fileName; }

std::vector<FolderCase> FolderCases() {
  return {
#ifdef _WIN32
      {"C:\\nets\\home.nwd", "C:\\nets"},
      {"C:/nets/home.nwd", "C:\\nets"},
      {"C:\\nets\\\\home.nwd", "C:\\nets"},
      {"C:\\home.nwd", "C:\\"},
      {"\\\\server\\share\\home.nwd", "\\\\server\\share"},
      {"C:\\" + kName + "\\home.nwd", "C:\\" + kName},
      {"nets\\home.nwd", "nets"},
#else
      {"/nets/home.nwd", "/nets"},
      {"/nets//home.nwd", "/nets"},
      {"/home.nwd", "/"},
      {"/" + kName + "/home.nwd", "/" + kName},
      {"/a\\b/home.nwd", "/a\\b"},  // a backslash is part of a Linux name
      {"nets/home.nwd", "nets"},
#endif
      {"home.nwd", "CURRENT"},
  };
}

class FolderOfFileTest : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderOfFileTest, GivesTheFolderWithoutTrailingSeparatorExceptAtARoot) {
  EXPECT_EQ(FolderOfFile(GetParam().fileName, "CURRENT"), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Names, FolderOfFileTest, testing::ValuesIn(FolderCases()));

}  // namespace
