// lanterix-check --wake without a network: hosts chosen by name or address, their MAC
// addresses from the memory, the sender injected, and the checks that follow through
// scripted interpreters. One line per host on standard output, and the exit status.
#include "cli/wakerunner.h"
#include "engine/fakeinterpreter.h"
#include "engine/toolanswers.h"
#include "engine/toollocator.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

class WakeRunnerTest : public testing::Test {
protected:
  WakeRunnerTest() {
    fake.cwd = InterpreterText(WorkingDirectory());
    fake.readableAtOnce = true;
    fake.respond = [this](const std::string& line) { return Answer(line); };
    hosts = {{"10.0.0.1", "", "router", "", "", "unknown"},
             {"10.0.0.5", "", "pc-office", "", "", "unknown"},
             {"10.0.0.6", "", "pc-office", "", "second card", "unknown"},
             {"10.0.0.9", "", "", "", "", "unknown"}};
    macs = {{"10.0.0.5", "00-1a-2b-3c-4d-05"},
            {"10.0.0.6", "00-1a-2b-3c-4d-06"},
            {"10.0.0.9", "00-1a-2b-3c-4d-09"}};
    memory.macAddress = [this](const std::string& address) -> std::optional<std::string> {
      const auto known = macs.find(address);
      if (known == macs.end()) return std::nullopt;
      return known->second;
    };
  }

  /// Hosts in `awake` reply to ping from their second on (the first check begins before
  /// the packets go out), those in `answering` to every ping; others time out.
  std::string Answer(const std::string& line) {
    if (line.find("ping.exe") == std::string::npos) return ArpAnswer({});
    const std::string host = LastArgument(line);
    const bool woken = awake.count(host) > 0 && pingsOf[host]++ > 0;
    return PingAnswer(host, woken || answering.count(host) > 0);
  }

  /// Runs lanterix-check's wake of choice until finished(); its standard output.
  std::string Run(const WakeChoice& choice, bool interrupt = false) {
    WakeRunner runner(choice, hosts, tools, memory, false);
    usageError = runner.UsageError();
    if (!usageError.empty()) return {};
    runner.SetProcessFactory([this] { return fake.NewProcess(); });
    runner.SetInterfaces([] {
      NetworkInterface eth0{"eth0", 0x0A000063, 0xFFFFFF00, 0x0A0000FF, true, false, false, true};
      return std::vector<NetworkInterface>{eth0};
    });
    runner.SetCheckInterval(20ms);
    runner.SetSender([this](std::uint32_t host, std::string_view packet, const WakeOptions& how) {
      const std::lock_guard lock(sentLock);
      sentMacs[host] = std::string(packet.substr(6, 6));
      ports.insert(how.port);
      packetSizes.insert(packet.size());
      WakeResult result;
      result.routes.routes = {{"eth0", 0x0A000063, 0x0A0000FF}};
      result.datagramsSent = 3;
      return result;
    });
    QObject::connect(&runner, &WakeRunner::finished, [this](int s) { status = s; });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    runner.Begin();
    if (interrupt) {
      WaitUntil([this] { return fake.starts >= 2; });
      runner.Interrupt(2);
    }
    WaitUntil([this] { return status >= 0; });
    errors = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }

  static std::string Bytes(const std::string& mac) {
    std::string bytes;
    for (std::size_t at = 0; at < mac.size(); at += 3)
      bytes.push_back(static_cast<char>(std::stoi(mac.substr(at, 2), nullptr, 16)));
    return bytes;
  }

  FakeInterpreters fake;
  TComputers hosts;
  ToolPaths tools{"ping.exe", "arp.exe", "nslookup.exe"};
  std::map<std::string, std::string> macs;
  WakeMemory memory;
  std::set<std::string> awake = {"10.0.0.5", "10.0.0.6"};
  std::set<std::string> answering;
  std::map<std::string, int> pingsOf;
  std::mutex sentLock;
  std::map<std::uint32_t, std::string> sentMacs;
  std::set<std::uint16_t> ports;
  std::set<std::size_t> packetSizes;
  std::string usageError;
  std::string errors;
  int status = -1;
};

TEST_F(WakeRunnerTest, EveryHostOfANameOrAddressWithItsOwnMac) {
  // The name in another case stands for both its cards; an address in another form and a
  // host given twice are woken once.
  WakeChoice choice;
  choice.hosts = {"PC-Office", "10.0.0.009", "10.0.0.9"};
  choice.wait = 1s;
  choice.port = 7;
  const std::string out = Run(choice);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("pc-office (10.0.0.5) woke after "), std::string::npos) << out;
  EXPECT_NE(out.find("pc-office (10.0.0.6) woke after "), std::string::npos) << out;
  EXPECT_NE(out.find("10.0.0.9 did not answer within 1 s\n"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
  const std::map<std::uint32_t, std::string> expected = {
      {0x0A000005, Bytes("00-1a-2b-3c-4d-05")},
      {0x0A000006, Bytes("00-1a-2b-3c-4d-06")},
      {0x0A000009, Bytes("00-1a-2b-3c-4d-09")}};
  EXPECT_EQ(sentMacs, expected);
  EXPECT_EQ(ports, std::set<std::uint16_t>{7});
  EXPECT_NE(errors.find("pc-office (10.0.0.5): magic packets sent to 10.0.0.255:7 by eth0"),
            std::string::npos)
      << errors;
}

TEST_F(WakeRunnerTest, AllWokeIsStatusZero) {
  WakeChoice choice;
  choice.hosts = {"pc-office"};
  const std::string out = Run(choice);
  EXPECT_NE(out.find("pc-office (10.0.0.5) woke after "), std::string::npos) << out;
  EXPECT_NE(out.find("pc-office (10.0.0.6) woke after "), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
  EXPECT_EQ(status, 0);
}

TEST_F(WakeRunnerTest, AHostWithoutAKnownMacIsTroubleAndSaysHowToGetOne) {
  WakeChoice choice;
  choice.hosts = {"router", "10.0.0.5"};
  const std::string out = Run(choice);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("router (10.0.0.1) was not woken: no MAC address known\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("pc-office (10.0.0.5) woke after"), std::string::npos) << out;
  EXPECT_NE(errors.find("no MAC address is known for router (10.0.0.1): run a check with "
                        "--history while it is awake"),
            std::string::npos) << errors;
  EXPECT_EQ(sentMacs.size(), 1u);
}

TEST_F(WakeRunnerTest, OneWakePerCard) {
  // The same card under two rows (listed twice), and a host without a card listed twice.
  hosts.push_back({"10.0.0.005", "", "pc-again", "", "listed twice", "unknown"});
  macs["10.0.0.005"] = "00:1A:2B:3C:4D:05";
  hosts.push_back({"10.0.0.1", "", "router-again", "", "", "unknown"});
  WakeChoice choice;
  choice.hosts = {"10.0.0.5", "pc-again", "router", "router-again"};
  choice.wait = 0s;
  const std::string out = Run(choice);
  EXPECT_EQ(out, "router (10.0.0.1) was not woken: no MAC address known\n"
                 "pc-office (10.0.0.5): magic packets sent\n");
  EXPECT_EQ(sentMacs.size(), 1u);
}

TEST_F(WakeRunnerTest, AHostAnsweringBeforeThePacketsWasAlreadyAnswering) {
  answering = {"10.0.0.9"};
  WakeChoice choice;
  choice.hosts = {"10.0.0.9"};
  EXPECT_EQ(Run(choice), "10.0.0.9 was already answering\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(sentMacs.size(), 1u);
}

TEST_F(WakeRunnerTest, AHostBehindARouterIsToldWhyNoWakeReachesIt) {
  hosts.push_back({"10.9.0.7", "", "far", "", "behind the router", "unknown"});
  hosts.push_back({"10.9.0.8", "", "far-known", "", "its card given", "unknown"});
  macs["10.9.0.8"] = "00-1a-2b-3c-4d-08";
  WakeChoice choice;
  choice.hosts = {"far", "far-known"};
  choice.wait = 0s;
  const std::string out = Run(choice);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("far (10.9.0.7) was not woken: no local subnet holds it\n"),
            std::string::npos) << out;
  const std::string why = "no local subnet holds 10.9.0.7, so it is behind a router: routers "
                          "pass no broadcasts on, so no magic packet reaches it, and this "
                          "machine only ever sees the router's MAC address, never its";
  EXPECT_NE(errors.find("no MAC address can be known for far (10.9.0.7), nor can it be woken "
                        "from here: " + why), std::string::npos) << errors;
  // With a card known, the packets go to every link, and the warning says what to expect.
  EXPECT_NE(errors.find("warning: far-known (10.9.0.8): no local subnet holds 10.9.0.8"),
            std::string::npos) << errors;
  EXPECT_EQ(sentMacs.size(), 1u);
}

TEST_F(WakeRunnerTest, AMacTheMemoryGotWrongIsRefused) {
  macs["10.0.0.5"] = "00-1a-2b-3c-4d";
  WakeChoice choice;
  choice.hosts = {"10.0.0.5"};
  const std::string out = Run(choice);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("pc-office (10.0.0.5) was not woken: \"00-1a-2b-3c-4d\" is no MAC address"),
            std::string::npos) << out;
  EXPECT_TRUE(sentMacs.empty());
}

TEST_F(WakeRunnerTest, PasswordFromTheCommandLineBeforeTheMemorysAndKeptByIt) {
  memory.password = [](const std::string& mac) -> std::optional<std::string> {
    if (mac == "00-1a-2b-3c-4d-05") return "01-02-03-04";  // asked by the card's address
    return std::nullopt;
  };
  std::vector<std::pair<std::string, std::string>> kept;
  memory.keepPassword = [&kept](const std::string& mac, const std::string& password) {
    kept.emplace_back(mac, password);
  };
  struct Case {
    std::optional<std::string> given;
    std::size_t packetSize;
  };
  // None given: the memory's, and nothing kept; given: sent and kept for the card;
  // given empty: none sent, and the memory forgets its own.
  const std::vector<Case> cases = {{std::nullopt, 106}, {"01-02-03-04-05-06", 108}, {"", 102}};
  for (const Case& wake : cases) {
    WakeChoice choice;
    choice.hosts = {"10.0.0.5"};
    choice.wait = 0s;
    choice.password = wake.given;
    packetSizes.clear();
    Run(choice);
    EXPECT_EQ(packetSizes, std::set<std::size_t>{wake.packetSize}) << wake.given.value_or("none");
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"00-1a-2b-3c-4d-05", "01-02-03-04-05-06"}, {"00-1a-2b-3c-4d-05", ""}};
  EXPECT_EQ(kept, expected);
}

TEST_F(WakeRunnerTest, WithoutAWaitOnlySends) {
  WakeChoice choice;
  choice.hosts = {"10.0.0.9"};
  choice.wait = 0s;
  EXPECT_EQ(Run(choice), "10.0.0.9: magic packets sent\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fake.starts, 0);
}

TEST_F(WakeRunnerTest, InterruptedWhileWaiting) {
  WakeChoice choice;
  choice.hosts = {"10.0.0.9"};
  EXPECT_EQ(Run(choice, true), "Waking 10.0.0.9 was cancelled\n");
  EXPECT_EQ(status, 130);
  EXPECT_EQ(fake.Running(), 0);
}

TEST_F(WakeRunnerTest, AHostNotInTheFileIsAUsageError) {
  WakeChoice choice;
  choice.hosts = {"10.0.0.5", "nas"};
  Run(choice);
  EXPECT_EQ(usageError, "--wake: 'nas' is no name or address of the description file");
  EXPECT_TRUE(sentMacs.empty());
}

}  // namespace
