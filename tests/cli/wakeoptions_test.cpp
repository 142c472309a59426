// lanterix-check's command line for waking hosts: --wake and its companions.
#include "cli/options.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

ParsedCommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "lanterix-check");
  return ParseCommandLine(arguments);
}

TEST(WakeOptions, ReadTheHostsAndHowToWakeThem) {
  const ParsedCommandLine parsed = Parse({"--wake=pc-office,10.0.0.5", "--wake", "nas",
                                          "--wait=0", "--port", "7",
                                          "--password=C0:FF:EE:42", "net.nwd"});
  ASSERT_EQ(parsed.error, "");
  const WakeChoice& wake = parsed.options.wake;
  EXPECT_EQ(wake.hosts, (std::vector<std::string>{"pc-office", "10.0.0.5", "nas"}));
  EXPECT_EQ(wake.wait, 0s);
  EXPECT_EQ(wake.port, 7);
  EXPECT_EQ(wake.password, "C0:FF:EE:42");
  EXPECT_EQ(parsed.options.file, "net.nwd");

  const WakeChoice defaults = Parse({"--wake=pc", "-q", "net.nwd"}).options.wake;
  EXPECT_EQ(defaults.wait, std::nullopt);
  EXPECT_EQ(defaults.port, std::nullopt);
  EXPECT_EQ(defaults.password, std::nullopt);
  EXPECT_EQ(Parse({"--port=65535", "--wait=86400", "--wake=pc", "net.nwd"}).error, "");
  // Empty: no password at all, not the history's.
  EXPECT_EQ(Parse({"--wake=pc", "--password=", "net.nwd"}).options.wake.password, "");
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
      {{"--wake=pc", "--password=c0-ff-ee", "a.nwd"},
       "--password: \"c0-ff-ee\" is no SecureOn password: write four or six pairs of hex "
       "digits separated by dashes or colons, like 01-23-45-67-89-ab"},
      {{"--wait=10", "a.nwd"}, "--wait goes with --wake only"},
      {{"--port=7", "a.nwd"}, "--port goes with --wake only"},
      {{"--password=c0-ff-ee-42", "a.nwd"}, "--password goes with --wake only"},
      {{"--wake=pc", "--watch=5", "a.nwd"}, "--wake does not go with --watch"},
      {{"--wake=pc", "-o", "out.txt", "a.nwd"}, "--wake does not go with --output"},
      {{"--wake=pc"}, "no description file or address given"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments[0];
}

TEST(WakeOptions, InTheHelp) {
  const std::string usage = UsageText();
  for (const char* option : {"--wake=HOST[,HOST...]", "--wait=SECONDS", "--port=N",
                             "--password=xx-xx-xx-xx-xx-xx", "With --wake:"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
