// Addresses that pass the address check but hold characters a command interpreter may
// treat specially reach the tool as one argument, in dotted decimal, and start no other
// program.
#include "checkfixture.h"
#include "model/ipaddress.h"

#include <fstream>

namespace {

class SecurityTest : public CheckFixture, public testing::WithParamInterface<std::string> {};

std::vector<std::string> LogLines(const std::string& fileName) {
  std::vector<std::string> lines;
  std::ifstream log(fileName);
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

TEST_P(SecurityTest, AddressIsOneArgumentAndRunsNothingElse) {
  const std::string address = GetParam();
  ASSERT_TRUE(IsValidIPAddress(address));
  // A marker program under every name that splitting at a special character would yield.
  std::string piece;
  for (char c : address + "&") {
    if (std::string("&|<>^%\"() \t").find(c) == std::string::npos) {
      piece += c;
    } else if (!piece.empty()) {
      if (!std::filesystem::exists(folder.path() / piece)) PlaceFakeProgram(piece);
      piece.clear();
    }
  }
  const std::string log = (folder.path() / "runs.log").string();
  setenv("LANTERIX_FAKE_LOG", log.c_str(), 1);
  Load(NetworkText({address}, address));
  ASSERT_TRUE(RunCheck());
  const std::string dotted = *DottedDecimal(address);
  EXPECT_EQ(LogLines(log), (std::vector<std::string>{"ping.exe [" + dotted + "]", "arp.exe [-a]",
                                                     "nslookup.exe [" + dotted + "]"}));
}

INSTANTIATE_TEST_SUITE_P(SpecialCharacters, SecurityTest,
                         testing::Values("&1.&2.&3.&4", "%1.%0.%1.%1", "&1.%1.&1.%1",
                                         "+&1.-%0.&7.%11", "%1.&0.%0.&177"));

}  // namespace
