// The stand-in tools doing real work in the network lab of tests/lab/lab.sh: ping.exe
// against answering, silent and unreachable addresses (as root and as a plain user),
// arp.exe after pings, nslookup.exe against the lab's DNS server, and cmd running a tool.
// Needs root and working network namespaces; skips without them.

#include "standins/runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sys/stat.h>

namespace {

const std::string kBin = runner::OwnFolder();
const std::string kLabScript = std::string(LANTERIX_SOURCE_DIR) + "/tests/lab/lab.sh";

std::string Tool(const std::string& name) { return kBin + "/" + name; }

class PlatformLab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) {
      skip_ = "needs root to build the network lab";
      return;
    }
    const std::string probe = "ltxprobe" + std::to_string(::getpid());
    if (runner::Run({"ip", "netns", "add", probe}).exitCode != 0) {
      skip_ = "network namespaces (ip netns) do not work here";
      return;
    }
    runner::Run({"ip", "netns", "delete", probe});
    const auto up = runner::Run({"bash", kLabScript, "up", "ltxt"});
    setupError_ = up.exitCode == 0 ? "" : "lab.sh up failed: " + up.err;
    for (const auto& line : runner::Lines(std::string(up.out.begin(), up.out.end()))) {
      for (const auto& l : Split(line)) {
        const auto eq = l.find('=');
        if (eq != std::string::npos) facts_[l.substr(0, eq)] = l.substr(eq + 1);
      }
    }
  }

  static void TearDownTestSuite() {
    if (facts_.count("LAB_NAME")) runner::Run({"bash", kLabScript, "down", facts_["LAB_NAME"]});
    facts_.clear();
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_EQ(setupError_, "");
    ASSERT_TRUE(facts_.count("LAB_CLIENT_NS")) << "lab.sh printed no facts";
  }

  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  static std::string Fact(const std::string& key) { return facts_.at("LAB_" + key); }

  // Runs a program inside the client namespace.
  static runner::Result InClient(std::vector<std::string> args, runner::Options options = {}) {
    args.insert(args.begin(), {"ip", "netns", "exec", Fact("CLIENT_NS")});
    return runner::Run(args, options);
  }

  static runner::Result Ping(const std::string& address, int count = 4) {
    return InClient({Tool("ping.exe"), "-n", std::to_string(count), address});
  }

  static std::string Dashed(std::string mac) {
    for (char& c : mac) c = c == ':' ? '-' : c;
    return mac;
  }

  static inline std::string skip_;
  static inline std::string setupError_;
  static inline std::map<std::string, std::string> facts_;
};

// Checks the whole output of a four-request ping: leading blank line, "Pinging", four
// result lines matching `line`, the statistics; every line ends in CR LF.
void ExpectPing(const runner::Result& r, const std::string& target, const std::string& line,
                const std::string& packets, bool roundTrips) {
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(r.out.ends_with("\r\n")) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.find("\r\n") + 1);
  const auto lines = runner::Lines(r.out);
  ASSERT_EQ(lines.size(), roundTrips ? 11u : 9u) << r.out;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Pinging " + target + " with 32 bytes of data:");
  for (int i = 2; i < 6; ++i) EXPECT_TRUE(std::regex_match(lines[i], std::regex(line))) << lines[i];
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "Ping statistics for " + target + ":");
  EXPECT_EQ(lines[8], "    Packets: " + packets);
  if (roundTrips) {
    EXPECT_EQ(lines[9], "Approximate round trip times in milli-seconds:");
    EXPECT_TRUE(std::regex_match(lines[10], std::regex(R"(    Minimum = \d+ms, Maximum = \d+ms, Average = \d+ms)")));
  }
}

std::string Escaped(const std::string& address) { return std::regex_replace(address, std::regex(R"(\.)"), R"(\.)"); }

std::string ReplyLine(const std::string& address, int ttl) {
  return "Reply from " + Escaped(address) + R"(: bytes=32 time(<1|=\d+)ms TTL=)" + std::to_string(ttl);
}

const std::string kAllReceived = "Sent = 4, Received = 4, Lost = 0 (0% loss),";
const std::string kNoneReceived = "Sent = 4, Received = 0, Lost = 4 (100% loss),";

TEST_F(PlatformLab, PingAnsweringHostsNearAndBehindTheRouter) {
  const struct {
    const char* host;
    int ttl;
  } cases[] = {{"HOST1_IP", 64}, {"HOST3_IP", 64}, {"FAR_IP", 63}};
  for (const auto& c : cases) {
    const auto r = Ping(Fact(c.host));
    ExpectPing(r, Fact(c.host), ReplyLine(Fact(c.host), c.ttl), kAllReceived, true);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(PlatformLab, PingSilentAddressTimesOut) {
  const auto r = Ping(Fact("SILENT_IP"));
  ExpectPing(r, Fact("SILENT_IP"), "Request timed out\\.", kNoneReceived, false);
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(PlatformLab, PingAbsentHostBehindTheRouterIsReportedUnreachableByTheRouter) {
  const auto r = Ping(Fact("UNREACHABLE_IP"));
  ExpectPing(r, Fact("UNREACHABLE_IP"),
             "Reply from " + Escaped(Fact("ROUTER_IP")) + ": Destination host unreachable\\.", kAllReceived,
             false);
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(PlatformLab, PingAcceptsInetAtonFormsAndRefusesNames) {
  // 198.18.1.11 written as 0xc6.022.0x1.11 (hex, octal, hex, decimal).
  const auto r = InClient({Tool("ping.exe"), "-n", "1", "0xc6.022.0x1.11"});
  EXPECT_NE(r.out.find("Pinging 198.18.1.11 with 32 bytes of data:\r\nReply from 198.18.1.11: bytes=32 "),
            std::string::npos)
      << r.out;
  const auto name = InClient({Tool("ping.exe"), "nosuch.lan"});
  EXPECT_EQ(name.out, "Ping request could not find host nosuch.lan. Please check the name and try again.\r\n");
  EXPECT_EQ(name.exitCode, 1);
}

// True when every folder above the tools lets other users through.
bool ToolsReachableByOthers() {
  for (std::string dir = kBin; !dir.empty(); dir = dir.substr(0, dir.rfind('/'))) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) return false;
  }
  return true;
}

TEST_F(PlatformLab, PingWorksForAPlainUserThroughDatagramSocketsOrTheSystemPing) {
  if (!ToolsReachableByOthers()) GTEST_SKIP() << "the build folder is closed to other users";
  // "1 0" allows no group ICMP datagram sockets: ping.exe drives the system's ping.
  for (const std::string range : {"1 0", "0 2147483647"}) {
    InClient({"sysctl", "-qw", "net.ipv4.ping_group_range=" + range});
    const auto asUser = [&](const std::string& address) {
      return InClient({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", Tool("ping.exe"), address});
    };
    const auto answering = asUser(Fact("HOST2_IP"));
    ExpectPing(answering, Fact("HOST2_IP"), ReplyLine(Fact("HOST2_IP"), 64), kAllReceived, true);
    EXPECT_EQ(answering.err, "") << range;
    const auto unreachable = asUser(Fact("UNREACHABLE_IP"));
    ExpectPing(unreachable, Fact("UNREACHABLE_IP"),
               "Reply from " + Escaped(Fact("ROUTER_IP")) + ": Destination host unreachable\\.", kAllReceived,
               false);
  }
  InClient({"sysctl", "-qw", "net.ipv4.ping_group_range=1 0"});
}

TEST_F(PlatformLab, ArpListsThePingedHostsWithTheirRealMacs) {
  Ping(Fact("HOST1_IP"), 1);
  Ping(Fact("HOST2_IP"), 1);
  Ping(Fact("SILENT_IP"), 1);  // leaves an incomplete entry, which is not listed
  const auto r = InClient({Tool("arp.exe"), "-a"});
  EXPECT_EQ(r.exitCode, 0);
  const auto lines = runner::Lines(r.out);
  ASSERT_GE(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], "");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("Interface: " + Escaped(Fact("CLIENT_IP")) + " --- 0x[0-9a-f]+")))
      << lines[1];
  EXPECT_EQ(lines[2], "  Internet Address      Physical Address      Type");
  std::vector<std::string> entries(lines.begin() + 3, lines.end());
  const auto entry = [](const std::string& ip, const std::string& mac) {
    std::string line = "  " + ip;
    line.resize(24, ' ');
    line += mac;
    line.resize(46, ' ');
    return line + "dynamic   ";
  };
  for (const char* host : {"HOST1", "HOST2"}) {
    const std::string expected = entry(Fact(std::string(host) + "_IP"), Dashed(Fact(std::string(host) + "_MAC")));
    EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << r.out;
  }
  EXPECT_EQ(r.out.find(Fact("SILENT_IP")), std::string::npos) << r.out;

  const auto usage = InClient({Tool("arp.exe"), "-d"});
  EXPECT_NE(usage.exitCode, 0);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err.find("Usage: arp.exe -a"), std::string::npos);
}

std::string ServerLines(const std::string& name, const std::string& address) {
  return "Server:  " + name + "\r\nAddress:  " + address + "\r\n\r\n";
}

TEST_F(PlatformLab, NslookupFindsTheNameOfAKnownHost) {
  const auto r = InClient({Tool("nslookup.exe"), Fact("HOST2_IP")});
  EXPECT_EQ(r.out, ServerLines(Fact("HOST1_NAME"), Fact("DNS_IP")) + "Name:    " + Fact("HOST2_NAME") +
                       "\r\nAddress:  " + Fact("HOST2_IP") + "\r\n\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(PlatformLab, NslookupReportsAnUnknownAddressOnStandardError) {
  for (const char* host : {"HOST3_IP", "SILENT_IP"}) {
    const auto r = InClient({Tool("nslookup.exe"), Fact(host)});
    EXPECT_EQ(r.out, ServerLines(Fact("HOST1_NAME"), Fact("DNS_IP")));
    EXPECT_EQ(r.out.find("Name"), std::string::npos);
    EXPECT_EQ(r.err, "*** " + Fact("HOST1_NAME") + " can't find " + Fact(host) + ": Non-existent domain\r\n");
    EXPECT_EQ(r.exitCode, 1);
  }
}

TEST_F(PlatformLab, NslookupGivesUpOnASilentServerWithTheTimeOutLines) {
  const pid_t dns = std::stoi(Fact("DNS_PID"));
  ASSERT_EQ(::kill(dns, SIGSTOP), 0);
  const auto r = InClient({Tool("nslookup.exe"), Fact("HOST2_IP")});
  ::kill(dns, SIGCONT);
  const std::string timeout = "DNS request timed out.\r\n    timeout was 2 seconds.\r\n";
  EXPECT_EQ(r.out, timeout + ServerLines("UnKnown", Fact("DNS_IP")) + timeout + timeout);
  EXPECT_EQ(r.err, "*** Request to UnKnown timed-out\r\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(PlatformLab, InterpreterRunsPingInTheClientAndPromptsAfterIt) {
  const std::string line = Tool("ping.exe") + " " + Fact("HOST1_IP");
  const auto r = InClient({Tool("cmd")}, runner::WithInput(line + "\r\n"));
  const std::string prompt = std::filesystem::current_path().string() + ">";
  ASSERT_TRUE(r.out.starts_with("Lanterix command interpreter 1.0 (Linux)\r\n\r\n" + prompt + line +
                                "\r\n\r\nPinging " + Fact("HOST1_IP") + " with 32 bytes of data:\r\nReply from "))
      << r.out;
  // The statistics end the run, the prompt follows (the times depend on the machine's load).
  ASSERT_TRUE(r.out.ends_with(prompt)) << r.out;
  const std::string run = r.out.substr(0, r.out.size() - prompt.size());
  EXPECT_TRUE(std::regex_search(run, std::regex("Average = [0-9]+ms\r\n\r\n$"))) << r.out;
}

}  // namespace
