// Addresses that pass the address check yet hold characters the Windows interpreter
// treats specially, sent to the real cmd.exe exactly as the sequencer writes them, with
// the marker program in ping's place: the marker must get the address as one argument,
// in dotted decimal, and nothing else may run. The quoting rule still guards what is no
// address; its limits are shown with the rule itself.
#include "cmdsession.h"
#include "model/ipaddress.h"
#include "support/recordingmessages.h"
#include "support/workingfolder.h"
#include "engine/commandplan.h"
#include "transcript/transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The ping command line the sequencer writes for address.
std::string PingLine(const std::string& pingPath, const std::string& address) {
  TComputers hosts(1);
  hosts[0].IPAddress = address;
  return PlanCheck(hosts, ToolPaths{pingPath, "", ""}).front().line;
}

/// What the marker saw in one run.
struct MarkerRun {
  std::vector<std::string> arguments;
};

/// The marker's runs in the interpreter's output.
std::vector<MarkerRun> MarkerRuns(const std::string& output) {
  std::vector<MarkerRun> runs;
  std::istringstream lines(output);
  bool inRun = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Marker started: ", 0) == 0) {
      runs.emplace_back();
      inRun = true;
    } else if (line == "Marker done") {
      inRun = false;
    } else if (inRun && line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      runs.back().arguments.push_back(line.substr(1, line.size() - 2));
    }
  }
  return runs;
}

/// A working folder with the marker as ping.exe, found there by the tool locator as a
/// check would find it.
class CmdSecurity : public WorkingFolderTest {
protected:
  void SetUp() override {
    const fs::path folder = MakeFreshFolder("work");
    fs::copy_file(MarkerProgram(), folder / "ping.exe");
    Enter(folder);
    pingPath = FindWindowsCommand("ping", messages);
    ASSERT_EQ(pingPath, "ping.exe");
  }
  void TearDown() override {
    process.Terminate();
    WorkingFolderTest::TearDown();
  }

  /// RunLine's output; what went to standard error is left in errors.
  std::string Run(const std::string& line) {
    const Output output = RunLine(process, line);
    EXPECT_TRUE(output.complete) << output.text;
    errors = process.ReadErrorOutput();
    process.Terminate();
    return output.text;
  }

  RecordingMessages messages;
  std::string pingPath;
  Win32InterpreterProcess process;
  std::string errors;  // what the interpreter wrote to standard error
};

struct AdmittedCase {
  const char* label;
  std::string address;
};

void PrintTo(const AdmittedCase& c, std::ostream* os) { *os << c.label; }

class CmdSecurityAddress : public CmdSecurity, public testing::WithParamInterface<AdmittedCase> {};

TEST_P(CmdSecurityAddress, TheMarkerAloneRunsAndGetsTheAddressAsOneArgument) {
  const std::string& address = GetParam().address;
  ASSERT_TRUE(IsValidIPAddress(address)) << "the address check must admit the case";
  const std::string line = PingLine(pingPath, address);
  const std::string output = Run(line);
  SCOPED_TRACE("command line: " + line + "output: " + output);
  const std::vector<MarkerRun> runs = MarkerRuns(output);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].arguments.size(), 1u);
  EXPECT_EQ(runs[0].arguments[0], *DottedDecimal(address));
  EXPECT_EQ(errors, "") << "the interpreter tried to run something else";
}

INSTANTIATE_TEST_SUITE_P(
    Admitted, CmdSecurityAddress,
    testing::Values(AdmittedCase{"ampersands", "&1.&2.&3.&4"},
                    AdmittedCase{"percent_signs", "%1.%0.%1.%1"},
                    AdmittedCase{"percent_signs_and_signs", "%1.+%1.-%0.%1"},
                    AdmittedCase{"leading_blank", " 10.0.0.1"},
                    AdmittedCase{"leading_tab_and_ampersand", "\t&12.0.0.1"},
                    AdmittedCase{"blank_after_a_dot", "1. 2.3.4"},
                    AdmittedCase{"tab_after_a_dot", "1.\t2.3.4"},
                    AdmittedCase{"blanks_before_percent_signs", "%1. %1.\t%1. %1"},
                    AdmittedCase{"blanks_before_ampersands", "&1. &2.  &3.&4"},
                    AdmittedCase{"radix_prefixes", "$7f.&0. x0.%1"}),
    [](const auto& info) { return std::string(info.param.label); });

// The checks above see a fault: the same address written without quotes splits the line.
TEST_F(CmdSecurity, AnUnquotedAddressWouldRunOtherCommands) {
  const std::string output = Run(pingPath + " &1.&2.&3.&4\r\n");
  const std::vector<MarkerRun> runs = MarkerRuns(output);
  ASSERT_EQ(runs.size(), 1u) << output;
  EXPECT_TRUE(runs[0].arguments.empty());
  EXPECT_NE(errors, "");
}

// cmd expands %NAME% even inside double quotes when NAME is a variable...
TEST_F(CmdSecurity, AVariableNamedLikeTheTextBetweenTwoPercentSignsIsExpandedInQuotes) {
  const ScopedEnvironmentVariable variable("1.", "EXPANDED");
  const std::vector<MarkerRun> runs =
      MarkerRuns(Run(pingPath + " " + QuoteForWindowsInterpreter("%1.%0.%1.%1") + "\r\n"));
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].arguments.size(), 1u);
  EXPECT_NE(runs[0].arguments[0].find("EXPANDED"), std::string::npos) << runs[0].arguments[0];
}

/// Addresses the check admits, drawn from pieces of every form the conversion knows
/// (blanks, signs, radix prefixes with digits of their radix) and, now and then, digits
/// it refuses.
std::vector<std::string> AdmittedAddresses() {
  struct Prefix {
    const char* text;
    const char* digits;
  };
  const std::vector<Prefix> prefixes = {{"", "0123456789"}, {"$", "0123456789abcdefABCDEF"},
                                        {"x", "0123456789abcdef"}, {"0X", "0123456789ABCDEF"},
                                        {"&", "01234567"}, {"%", "01"}, {"%", "01"}};
  const std::vector<std::string> blanks = {"", "", " ", "\t", "  "};
  const std::vector<std::string> signs = {"", "", "+", "-"};
  const std::string junk = "%&$x.9fF ";
  std::mt19937 random(13);
  const auto pick = [&random](const auto& choices) {
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
  };
  std::vector<std::string> admitted;
  for (int k = 0; k < 100000; ++k) {
    std::string address;
    for (int piece = 0; piece < 4; ++piece) {
      const Prefix prefix = pick(prefixes);
      const std::string digits = random() % 16 == 0 ? junk : prefix.digits;
      if (piece > 0) address += '.';
      address += pick(blanks) + pick(signs) + prefix.text;
      for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n)
        address += pick(digits);
    }
    if (IsValidIPAddress(address)) admitted.push_back(address);
  }
  return admitted;
}

/// Every text between two percent signs of address, for every pair of them.
std::vector<std::string> TextsBetweenPercentSigns(const std::string& address) {
  std::vector<std::string> texts;
  for (std::size_t open = address.find('%'); open != std::string::npos;
       open = address.find('%', open + 1))
    for (std::size_t close = address.find('%', open + 1); close != std::string::npos;
         close = address.find('%', close + 1))
      texts.push_back(address.substr(open + 1, close - open - 1));
  return texts;
}

// ...but no admitted address can name one: a piece holds at most one percent sign, as
// its binary prefix, so every text between two of them starts with a binary digit and
// holds a dot. Windows defines no such name (its dynamic ones, CD, DATE, ERRORLEVEL,
// RANDOM and the like, start with a letter), and the interpreter's environment here
// holds none.
TEST_F(CmdSecurity, NoAdmittedAddressNamesAVariableOfTheInterpreter) {
  std::set<std::string> variables;
  std::istringstream lines(Run("set\r\n"));
  for (std::string line; std::getline(lines, line);)
    if (const std::size_t equals = line.find('='); equals != std::string::npos && equals > 0)
      variables.insert(line.substr(0, equals));
  ASSERT_TRUE(variables.count("PATH") + variables.count("Path")) << "no variables read";

  std::size_t withTwoPercentSigns = 0;
  for (const std::string& address : AdmittedAddresses()) {
    const std::vector<std::string> texts = TextsBetweenPercentSigns(address);
    if (!texts.empty()) ++withTwoPercentSigns;
    for (const std::string& text : texts) {
      SCOPED_TRACE(address);
      ASSERT_FALSE(text.empty());
      EXPECT_TRUE(text.front() == '0' || text.front() == '1') << text;
      EXPECT_NE(text.find('.'), std::string::npos) << text;
      for (const std::string& variable : variables)
        EXPECT_FALSE(std::equal(text.begin(), text.end(), variable.begin(), variable.end(),
                                [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            << text;
    }
  }
  EXPECT_GT(withTwoPercentSigns, 1000u) << "the generator should reach the case";
}

}  // namespace
