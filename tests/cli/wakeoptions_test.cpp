// lanterix-check's command line for waking hosts: --wake and its companions.
#include "cli/options.h"

#include "support/workingfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;

ParsedCommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "lanterix-check");
  return ParseCommandLine(arguments);
}

TEST(WakeOptions, ReadTheHostsAndHowToWakeThem) {
  const ParsedCommandLine parsed = Parse({"--wake=pc-office,10.0.0.5", "--wake", "nas",
                                          "--wait=0", "--port", "7",
                                          "--password-file=pw.txt", "net.nwd"});
  ASSERT_EQ(parsed.error, "");
  const WakeChoice& wake = parsed.options.wake;
  EXPECT_EQ(wake.hosts, (std::vector<std::string>{"pc-office", "10.0.0.5", "nas"}));
  EXPECT_EQ(wake.wait, 0s);
  EXPECT_EQ(wake.port, 7);
  EXPECT_EQ(wake.passwordFile, "pw.txt");
  EXPECT_EQ(wake.password, std::nullopt);  // read only when the wake begins
  EXPECT_EQ(parsed.options.file, "net.nwd");

  const WakeChoice defaults = Parse({"--wake=pc", "-q", "net.nwd"}).options.wake;
  EXPECT_EQ(defaults.wait, std::nullopt);
  EXPECT_EQ(defaults.port, std::nullopt);
  EXPECT_EQ(defaults.password, std::nullopt);
  EXPECT_EQ(Parse({"--port=65535", "--wait=86400", "--wake=pc", "net.nwd"}).error, "");
  EXPECT_TRUE(Parse({"--wake=pc", "--no-password", "net.nwd"}).options.wake.noPassword);
}

TEST(WakeOptions, RefusedSayingWhy) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--wake=", "a.nwd"}, "--wake takes names or addresses separated by commas, not ''"},
      {{"--wake=pc,,nas", "a.nwd"},
       "--wake takes names or addresses separated by commas, not 'pc,,nas'"},
      {{"--wake=pc,", "a.nwd"}, "--wake takes names or addresses separated by commas, not 'pc,'"},
      {{"--wake=pc", "--wait=-1", "a.nwd"},
       "--wait takes a whole number of seconds from 0 to 86400, not '-1'"},
      {{"--wake=pc", "--wait=1.5", "a.nwd"},
       "--wait takes a whole number of seconds from 0 to 86400, not '1.5'"},
      {{"--wake=pc", "--wait=86401", "a.nwd"},
       "--wait takes a whole number of seconds from 0 to 86400, not '86401'"},
      {{"--wake=pc", "--port=0", "a.nwd"}, "--port takes a port number from 1 to 65535, not '0'"},
      {{"--wake=pc", "--port=65536", "a.nwd"},
       "--port takes a port number from 1 to 65535, not '65536'"},
      {{"--wake=pc", "--port=+9", "a.nwd"}, "--port takes a port number from 1 to 65535, not '+9'"},
      // Every local user reads a command line in the process list.
      {{"--wake=pc", "--password=c0-ff-ee-42", "a.nwd"},
       "--password: a password on the command line is seen by every user of this machine; "
       "give it in a file that only you may read (--password-file=FILE), or on standard "
       "input (--password-file=-)"},
      {{"--wake=pc", "--password", "a.nwd"},
       "--password: a password on the command line is seen by every user of this machine; "
       "give it in a file that only you may read (--password-file=FILE), or on standard "
       "input (--password-file=-)"},
      {{"--wake=pc", "--password-file=", "a.nwd"}, "--password-file takes a file name or -, not ''"},
      {{"--wake=pc", "--password-file=pw", "--no-password", "a.nwd"},
       "--password-file and --no-password: one or the other"},
      {{"--wake=pc", "--password-file=-", "-"},
       "--password-file=- and the description file from standard input: one or the other"},
      {{"--wait=10", "a.nwd"}, "--wait goes with --wake only"},
      {{"--port=7", "a.nwd"}, "--port goes with --wake only"},
      {{"--password-file=pw", "a.nwd"}, "--password-file goes with --wake only"},
      {{"--no-password", "a.nwd"}, "--no-password goes with --wake only"},
      {{"--wake=pc", "--watch=5", "a.nwd"}, "--wake does not go with --watch"},
      {{"--wake=pc", "-o", "out.txt", "a.nwd"}, "--wake does not go with --output"},
      {{"--wake=pc"}, "no description file or address given"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments[0];
}

TEST(WakeOptions, InTheHelp) {
  const std::string usage = UsageText();
  for (const char* option : {"--wake=HOST[,HOST...]", "--wait=SECONDS", "--port=N",
                             "--password-file=FILE", "--no-password", "With --wake:"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

class WakePasswordFileTest : public WorkingFolderTest {
protected:
  void SetUp() override { folder_ = MakeFreshFolder("wake"); }

  std::string Made(const std::string& text, std::filesystem::perms mode) {
    const std::filesystem::path path = folder_ / "password";
    std::ofstream(path) << text;
    std::filesystem::permissions(path, mode);
    return path.string();
  }

  std::filesystem::path folder_;
};

TEST_F(WakePasswordFileTest, ReadsACheckedPasswordFromAFileOnlyItsOwnerMayRead) {
  constexpr auto kOwnerOnly = std::filesystem::perms(0600);
  struct Case {
    std::string text;
    std::filesystem::perms mode;
    std::optional<std::string> password;
    std::string error;  ///< a part of it
  };
  const Case cases[] = {
      {"c0-ff-ee-42\n", kOwnerOnly, "c0-ff-ee-42", ""},
      {"01:23:45:67:89:AB", kOwnerOnly, "01:23:45:67:89:AB", ""},
      {"c0-ff-ee-42\n", std::filesystem::perms(0644), std::nullopt,
       "its group and all others may read it"},
      // The password is no part of the message: it may be close to a right one.
      {"c0-ff-ee\n", kOwnerOnly, std::nullopt, " holds no SecureOn password: write four or six"},
      {"\n", kOwnerOnly, std::nullopt, " holds no password (--no-password sends none)"},
  };
  for (const Case& c : cases) {
    WakeChoice choice;
    choice.passwordFile = Made(c.text, c.mode);
    const std::string error = ReadWakePassword(choice);
    EXPECT_EQ(choice.password, c.password) << c.text;
    if (c.error.empty()) {
      EXPECT_EQ(error, "") << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
      EXPECT_EQ(error.find("c0-ff-ee"), std::string::npos) << error;
    }
  }
  WakeChoice none;
  none.noPassword = true;
  EXPECT_EQ(ReadWakePassword(none), "");
  EXPECT_EQ(none.password, "");  // none at all, not the kept one
}

}  // namespace
