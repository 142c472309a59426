#include "evaluation/evaluator.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

/// The host grid as a plain table. Writes outside the host rows and columns are recorded
/// so that every test can insist there were none.
class TableGrid : public IGrid {
public:
  TableGrid() {
    for (int row = 1; row <= kGridHostRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        cells_[row][column] = "old " + std::to_string(column) + "/" + std::to_string(row);
      }
    }
  }
  std::string Cell(int column, int row) const override {
    return Inside(column, row) ? cells_[row][column] : std::string();
  }
  void SetCell(int column, int row, const std::string& text) override {
    if (!Inside(column, row)) {
      stray.push_back(std::to_string(column) + "/" + std::to_string(row));
      return;
    }
    cells_[row][column] = text;
  }
  /// What a cell held before the evaluation, when nothing wrote it.
  static std::string Old(int column, int row) {
    return "old " + std::to_string(column) + "/" + std::to_string(row);
  }
  std::vector<std::string> Column(int column, int rows) const {
    std::vector<std::string> values;
    for (int row = 1; row <= rows; ++row) values.push_back(Cell(column, row));
    return values;
  }

  std::vector<std::string> stray;

private:
  static bool Inside(int column, int row) {
    return column >= 0 && column < kGridColumns && row >= 1 && row <= kGridHostRows;
  }
  std::array<std::array<std::string, kGridColumns>, kGridHostRows + 1> cells_;
};

/// Evaluates a transcript kept without its run record and writes the grid, as the window
/// does with a check's results.
void EvaluateInto(IGrid& grid, const Transcript& transcript, const TComputers& hosts,
                  const std::string& arpPath, const std::string& nslookupPath,
                  const std::string& dnsServer, const std::string& cwd) {
  const ToolPaths tools{"ping.exe", arpPath, nslookupPath};
  WriteResults(EvaluateResults(transcript, FindRunEnds(transcript, cwd), hosts, tools, dnsServer,
                               cwd),
               grid);
}

TComputers Hosts(const std::vector<std::string>& addresses) {
  TComputers hosts;
  for (const std::string& address : addresses) {
    hosts.push_back({address, "", "", "", "", "unknown"});
  }
  return hosts;
}

/// The drains of a recorded check: the fixture holds them separated by form feeds.
std::vector<std::string> RecordedDrains(const std::string& fileName) {
  std::ifstream in(std::string(LANTERIX_TEST_DATA) + "/" + fileName, std::ios::binary);
  EXPECT_TRUE(in) << fileName;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> drains(1);
  for (const char c : bytes) {
    if (c == '\f') {
      drains.emplace_back();
    } else {
      drains.back() += c;
    }
  }
  return drains;
}

void AddDrains(Transcript& transcript, const std::vector<std::string>& drains,
               std::size_t count = static_cast<std::size_t>(-1)) {
  transcript.Clear();
  for (std::size_t k = 0; k < drains.size() && k < count; ++k) transcript.Add(drains[k]);
}

constexpr const char* kCwd = "/srv/check";

/// Writes the drains of a check the way our interpreter and tools print them.
class CheckWriter {
public:
  /// Writes into transcript, emptied first unless clear is false.
  explicit CheckWriter(Transcript& transcript, bool clear = true) : t_(transcript) {
    if (clear) t_.Clear();
  }

  /// A ping run: the "Pinging" line in the first drain, then each answer in a drain of
  /// its own, as ping prints them a second apart.
  CheckWriter& Ping(const std::string& address, const std::vector<std::string>& answers) {
    t_.Add(Start("ping.exe " + address) + "\r\nPinging " + address + " with 32 bytes of data:\r\n");
    for (const std::string& answer : answers) t_.Add(answer + "\r\n");
    t_.Add("\r\nPing statistics for " + address + ":\r\n\r\n" + Prompt());
    return *this;
  }
  CheckWriter& Arp(const std::vector<std::string>& output) {
    return Run("arp.exe -a ", output);
  }
  CheckWriter& Nslookup(const std::string& address, const std::vector<std::string>& output) {
    return Run("nslookup.exe " + address, output);
  }
  /// A run the sequencer stopped after output (its interpreter died, or it ran too long).
  CheckWriter& Stopped(const std::string& command, const std::vector<std::string>& output) {
    std::string chunk = Start(command);
    for (const std::string& line : output) chunk += line + "\r\n";
    t_.Add(chunk);
    t_.Add("*** The command did not finish within 60 seconds and was stopped.");
    return *this;
  }
  /// A run whose command the tool's missing path kept from being sent, or that ended on
  /// the first prompt.
  CheckWriter& Bare() {
    t_.Add("Lanterix command interpreter 1.0 (Linux)\r\n\r\n" + Prompt());
    return *this;
  }

  /// A run of command that printed output and ended on its prompt.
  CheckWriter& Run(const std::string& command, const std::vector<std::string>& output) {
    std::string chunk = Start(command);
    for (const std::string& line : output) chunk += line + "\r\n";
    t_.Add(chunk + "\r\n" + Prompt());
    return *this;
  }

private:
  static std::string Prompt() { return std::string(kCwd) + ">"; }
  static std::string Start(const std::string& command) {
    return "Lanterix command interpreter 1.0 (Linux)\r\n\r\n" + Prompt() +
           "/usr/libexec/lanterix/" + command + "\r\n";
  }
  Transcript& t_;
};

const std::string kPath = "/usr/libexec/lanterix/";
const std::string kArp = kPath + "arp.exe";
const std::string kNslookup = kPath + "nslookup.exe";

class EvaluatorTest : public testing::Test {
protected:
  void TearDown() override { EXPECT_TRUE(grid.stray.empty()) << "wrote outside the grid"; }

  void Evaluate(const TComputers& hosts, const std::string& dnsServer,
                const std::string& arpPath = kArp, const std::string& nslookupPath = kNslookup,
                const std::string& cwd = kCwd) {
    EvaluateInto(grid, transcript, hosts, arpPath, nslookupPath, dnsServer, cwd);
  }
  /// Cells of the columns that the evaluation must never write.
  void ExpectOtherColumnsKept(int rows) {
    for (int row = 1; row <= rows; ++row) {
      for (const int column : {ColName, ColDescription, ColIPAddress}) {
        EXPECT_EQ(grid.Cell(column, row), TableGrid::Old(column, row));
      }
    }
  }

  Transcript transcript;
  TableGrid grid;
};

// ---- recorded transcripts ----------------------------------------------------------------

const TComputers kWindowsHosts =
    Hosts({"192.168.1.1", "192.168.1.20", "192.168.1.30", "192.168.1.77", "10.9.9.9"});

TEST_F(EvaluatorTest, WindowsTranscriptFillsStatesMacAddressesAndNames) {
  AddDrains(transcript, RecordedDrains("windows-five-hosts.txt"));
  EvaluateInto(grid, transcript, kWindowsHosts, "C:\\Windows\\System32\\arp.exe",
                  "C:\\Windows\\System32\\nslookup.exe", "192.168.1.1", "C:\\work");

  // Host 3 answered once, but in the drain of its "Pinging" line: that answer is the
  // skipped line. "Request timed out." holds no marker word.
  EXPECT_EQ(grid.Column(ColState, 5),
            (std::vector<std::string>{"alive", "alive", "dead", "dead", "dead"}));
  // 192.168.1.30 is listed twice: the later line wins.
  EXPECT_EQ(grid.Column(ColMACAddress, 5),
            (std::vector<std::string>{"aa-bb-cc-dd-ee-01", "aa-bb-cc-dd-ee-20",
                                      "11-22-33-44-55-66", TableGrid::Old(2, 4),
                                      TableGrid::Old(2, 5)}));
  EXPECT_EQ(grid.Column(ColDNSName, 5),
            (std::vector<std::string>{"router.lan", "pc-office.lan", "-unknown-", "-unknown-",
                                      "-unknown-"}));
  ExpectOtherColumnsKept(5);
  for (int row = 6; row <= kGridHostRows; ++row) {
    EXPECT_EQ(grid.Cell(ColState, row), TableGrid::Old(ColState, row));
  }
}

TEST_F(EvaluatorTest, RecordedDrainsGiveTheSameResultAsOneChunk) {
  // The whole text in one chunk has the same lines, plus an empty one at the end.
  const std::vector<std::string> drains = RecordedDrains("windows-five-hosts.txt");
  AddDrains(transcript, drains);
  const std::string text = transcript.Text();
  Evaluate(kWindowsHosts, "192.168.1.1", "C:\\arp.exe", "C:\\nslookup.exe", "C:\\work");
  TableGrid byDrains = grid;

  grid = TableGrid();
  transcript.Clear();
  transcript.Add(text.substr(0, text.size() - 2));
  Evaluate(kWindowsHosts, "192.168.1.1", "C:\\arp.exe", "C:\\nslookup.exe", "C:\\work");
  for (const int column : {ColState, ColMACAddress, ColDNSName}) {
    EXPECT_EQ(grid.Column(column, 5), byDrains.Column(column, 5));
  }
}

struct SkipCase {
  const char* label;
  std::string arpPath;
  std::string nslookupPath;
  std::string dnsServer;
  bool macs;
  bool names;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.label; }

class EvaluatorSkipTest : public EvaluatorTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(EvaluatorSkipTest, WritesOnlyWhatThePathsAndTheDnsStateAllow) {
  const SkipCase& c = GetParam();
  AddDrains(transcript, RecordedDrains("windows-five-hosts.txt"));
  EvaluateInto(grid, transcript, kWindowsHosts, c.arpPath, c.nslookupPath, c.dnsServer,
               "C:\\work");
  EXPECT_EQ(grid.Cell(ColState, 1), "alive");
  EXPECT_EQ(grid.Cell(ColState, 5), "dead");
  EXPECT_EQ(grid.Cell(ColMACAddress, 1), c.macs ? "aa-bb-cc-dd-ee-01" : TableGrid::Old(2, 1));
  EXPECT_EQ(grid.Cell(ColDNSName, 1), c.names ? "router.lan" : TableGrid::Old(4, 1));
  EXPECT_EQ(grid.Cell(ColDNSName, 3), c.names ? "-unknown-" : TableGrid::Old(4, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Skips, EvaluatorSkipTest,
    testing::Values(
        SkipCase{"all located", "C:\\arp.exe", "C:\\nslookup.exe", "192.168.1.1", true, true},
        SkipCase{"arp missing: states only, though nslookup ran", "", "C:\\nslookup.exe",
                 "192.168.1.1", false, false},
        SkipCase{"nslookup missing", "C:\\arp.exe", "", "192.168.1.1", true, false},
        SkipCase{"DNS server dead", "C:\\arp.exe", "C:\\nslookup.exe", "192.168.1.77", true,
                 false},
        SkipCase{"DNS server is no host", "C:\\arp.exe", "C:\\nslookup.exe", "192.168.1.2", true,
                 false},
        SkipCase{"DNS server text differs by a blank", "C:\\arp.exe", "C:\\nslookup.exe",
                 " 192.168.1.1", true, false}));

// Recorded from our interpreter and tools: hosts 10.99.0.2 to .5 answer, .3 has no name,
// .4's record names the root, and the DNS server 10.99.0.1 (added as the last host) calls
// itself "DomainNameSrv.lan", so its "Server:" line holds "Name".
const TComputers kRecordedHosts =
    Hosts({"10.99.0.2", "10.99.0.3", "10.99.0.4", "10.99.0.5", "10.99.0.1"});
const std::vector<std::string> kRecordedNames = {"two.lan", "-unknown-", "", "five.lan",
                                                 "DomainNameSrv.lan"};

TEST_F(EvaluatorTest, EachHostGetsTheNameOfItsOwnAnswerAndNeverTheServers) {
  AddDrains(transcript, RecordedDrains("linux-server-name-holds-name.txt"));
  EvaluateInto(grid, transcript, kRecordedHosts, "/opt/lanterix/libexec/lanterix/arp.exe",
               "/opt/lanterix/libexec/lanterix/nslookup.exe", "10.99.0.1", "/home/ann/net");
  EXPECT_EQ(grid.Column(ColState, 5), std::vector<std::string>(5, "alive"));
  EXPECT_EQ(grid.Column(ColMACAddress, 5), std::vector<std::string>(5, "02-00-00-00-00-01"));
  EXPECT_EQ(grid.Column(ColDNSName, 5), kRecordedNames);
}

TEST_F(EvaluatorTest, AnArpRunStoppedRightAfterItsInterfaceLineLeavesEveryHostItsOwnName) {
  // The same check with the server's name as the lab's DNS server gave it (in lower case),
  // its arp run stopped right after the "Interface" line.
  AddDrains(transcript, RecordedDrains("linux-arp-cut-after-interface.txt"));
  EvaluateInto(grid, transcript, kRecordedHosts, "/opt/lanterix/libexec/lanterix/arp.exe",
               "/opt/lanterix/libexec/lanterix/nslookup.exe", "10.99.0.1", "/home/ann/net");
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(grid.Cell(ColMACAddress, row), TableGrid::Old(ColMACAddress, row));
  }
  EXPECT_EQ(grid.Column(ColDNSName, 5), (std::vector<std::string>{"two.lan", "-unknown-", "",
                                                                   "five.lan", "domainnamesrv.lan"}));
}

TEST_F(EvaluatorTest, RunsWithoutTheirMarkerGiveUnknownAndNoNeighbourResult) {
  // Host 2's ping found no host (no "Pinging" line), host 4's run ended on its first
  // prompt, host 5's ping was stopped after one answer; host 4's nslookup run ended on
  // its first prompt as well.
  AddDrains(transcript, RecordedDrains("linux-faulty-runs.txt"));
  const TComputers hosts =
      Hosts({"10.0.0.1", "$a.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"});
  EvaluateInto(grid, transcript, hosts, "/opt/lanterix/libexec/lanterix/arp.exe",
                  "/opt/lanterix/libexec/lanterix/nslookup.exe", "10.0.0.1", "/home/ann/net");
  EXPECT_EQ(grid.Column(ColState, 6), (std::vector<std::string>{"alive", "unknown", "alive",
                                                                 "unknown", "unknown", "dead"}));
  EXPECT_EQ(grid.Column(ColMACAddress, 6),
            (std::vector<std::string>{"02-00-00-00-00-01", TableGrid::Old(2, 2),
                                      "02-00-00-00-00-03", TableGrid::Old(2, 4),
                                      "02-00-00-00-00-05", TableGrid::Old(2, 6)}));
  EXPECT_EQ(grid.Column(ColDNSName, 6),
            (std::vector<std::string>{"gateway.lab", "-unknown-", "three.lab", TableGrid::Old(4, 4),
                                      "five.lab", "six.lab"}));
}

TEST_F(EvaluatorTest, TruncatedTranscriptsEndAndLeaveMissingHostsUnknown) {
  const std::vector<std::string> drains = RecordedDrains("windows-five-hosts.txt");
  for (std::size_t count = 0; count <= drains.size(); ++count) {
    SCOPED_TRACE("drains: " + std::to_string(count));
    grid = TableGrid();
    AddDrains(transcript, drains, count);
    Evaluate(kWindowsHosts, "192.168.1.1", "C:\\arp.exe", "C:\\nslookup.exe", "C:\\work");
    for (int row = 1; row <= 5; ++row) {
      const std::string state = grid.Cell(ColState, row);
      EXPECT_TRUE(state == "alive" || state == "dead" || state == "unknown") << state;
    }
    for (int row = 6; row <= kGridHostRows; ++row) {
      EXPECT_EQ(grid.Cell(ColState, row), TableGrid::Old(ColState, row));
    }
    ExpectOtherColumnsKept(kGridHostRows);
  }

  // Cut inside host 3's ping run: hosts 1 and 2 are evaluated, the rest is unknown and
  // nothing else is written.
  grid = TableGrid();
  AddDrains(transcript, drains, 12);
  Evaluate(kWindowsHosts, "192.168.1.1", "C:\\arp.exe", "C:\\nslookup.exe", "C:\\work");
  EXPECT_EQ(grid.Column(ColState, 5),
            (std::vector<std::string>{"alive", "alive", "unknown", "unknown", "unknown"}));
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(grid.Cell(ColMACAddress, row), TableGrid::Old(ColMACAddress, row));
    EXPECT_EQ(grid.Cell(ColDNSName, row), TableGrid::Old(ColDNSName, row));
  }
}

TEST_F(EvaluatorTest, EmptyTranscriptOrNoHostsWritesNothingHarmful) {
  Evaluate(Hosts({"10.0.0.1"}), "10.0.0.1");
  EXPECT_EQ(grid.Cell(ColState, 1), "unknown");
  EXPECT_EQ(grid.Cell(ColMACAddress, 1), TableGrid::Old(ColMACAddress, 1));

  grid = TableGrid();
  CheckWriter(transcript).Ping("10.0.0.1", {"Reply from 10.0.0.1: bytes=32 TTL=64"});
  Evaluate({}, "10.0.0.1");
  EXPECT_EQ(grid.Cell(ColState, 1), TableGrid::Old(ColState, 1));
}

// ---- phase 1: the decision table -----------------------------------------------------------

struct PingCase {
  const char* label;
  std::vector<std::string> answers;  // lines after the "Pinging" line, each in its own drain
  std::string state;
};

void PrintTo(const PingCase& c, std::ostream* os) { *os << c.label; }

class EvaluatorPingTest : public EvaluatorTest, public testing::WithParamInterface<PingCase> {};

TEST_P(EvaluatorPingTest, DecidesTheState) {
  const PingCase& c = GetParam();
  // The host under test sits between two answering hosts, which must keep their states.
  const std::vector<std::string> alive(4, "Reply from x: bytes=32 time<1ms TTL=64");
  CheckWriter(transcript).Ping("10.0.0.1", alive).Ping("10.0.0.2", c.answers).Ping("10.0.0.3", alive);
  Evaluate(Hosts({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), "10.0.0.9", "");
  EXPECT_EQ(grid.Column(ColState, 3), (std::vector<std::string>{"alive", c.state, "alive"}));
}

const std::string kTTL = "Reply from 10.0.0.2: bytes=32 time<1ms TTL=64";
const std::string kNoTTL = "Reply from 10.0.0.254: Destination host unreachable.";
const std::string kTimeout = "Timeout";
const std::string kTimedOut = "Request timed out.";

INSTANTIATE_TEST_SUITE_P(
    DecisionTable, EvaluatorPingTest,
    testing::Values(
        PingCase{"four answers", {kTTL, kTTL, kTTL, kTTL}, "alive"},
        PingCase{"one answer of four", {kTimedOut, kTimedOut, kTTL, kTimedOut}, "alive"},
        PingCase{"four unreachable reports", {kNoTTL, kNoTTL, kNoTTL, kNoTTL}, "dead"},
        PingCase{"four Timeout lines", {kTimeout, kTimeout, kTimeout, kTimeout}, "unknown"},
        PingCase{"timed out in other words", {kTimedOut, kTimedOut, kTimedOut, kTimedOut}, "dead"},
        PingCase{"three Timeout and a report", {kTimeout, kTimeout, kTimeout, kNoTTL}, "dead"},
        PingCase{"three reports and a Timeout", {kNoTTL, kNoTTL, kNoTTL, kTimeout}, "dead"},
        PingCase{"transmit failures", std::vector<std::string>(4, "PING: transmit failed."), "dead"},
        PingCase{"Timeout wins over Reply in one line",
                 std::vector<std::string>(4, "Timeout Reply TTL=1"), "unknown"},
        PingCase{"TTL= without Reply", std::vector<std::string>(4, "TTL=64"), "dead"},
        PingCase{"markers are case-sensitive", {"reply TTL=1", "REPLY TTL=1", "timeout", "TIMEOUT"},
                 "dead"},
        PingCase{"only four lines are examined", {kTimedOut, kTimedOut, kTimedOut, kTimedOut, kTTL},
                 "dead"},
        PingCase{"blank-only lines count, empty ones do not", {" ", kTimeout, kTimeout, kTimeout},
                 "dead"}));

// Each host gets the replies of its own run, all four of them (the state's reading skips
// the first): a run stopped early gives what it holds, a run without "Pinging" none.
TEST_F(EvaluatorTest, EachHostGetsTheRepliesOfItsOwnRun) {
  const std::string fast = "Reply from 10.0.0.1: bytes=32 time<1ms TTL=64";
  CheckWriter(transcript)
      .Ping("10.0.0.1", {"Reply from 10.0.0.1: bytes=32 time=7ms TTL=64", fast, fast, fast})
      .Ping("10.0.0.2", {kTimedOut, kTimedOut, kTTL, kNoTTL})
      .Stopped("ping.exe 10.0.0.3", {"", "Pinging 10.0.0.3 with 32 bytes of data:",
                                     "Reply from 10.0.0.3: bytes=32 time=12ms TTL=64"})
      .Run("ping.exe 10.0.0.4", {"Ping request could not find host 10.0.0.4."})
      .Ping("10.0.0.5", {kTimedOut, kTimedOut, kTimedOut, kTimedOut});
  const TComputers hosts = Hosts({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"});
  const HostResults results = EvaluateResults(transcript, FindRunEnds(transcript, kCwd), hosts,
                                              {"ping.exe", "", ""}, "10.0.0.9", kCwd);
  ASSERT_EQ(results.size(), 5U);
  EXPECT_EQ(results[0].replies, (PingReplies{4, {7000, kUnderOneMsUs, kUnderOneMsUs, kUnderOneMsUs}}));
  EXPECT_EQ(results[1].replies, (PingReplies{4, {500}}));
  EXPECT_EQ(results[2].replies, (PingReplies{1, {12000}}));
  EXPECT_EQ(results[2].state, "unknown");
  EXPECT_FALSE(results[3].replies.has_value());
  EXPECT_EQ(results[4].replies, (PingReplies{4, {}}));
}

TEST_F(EvaluatorTest, FirstAnswerInThePingingDrainIsTheSkippedLine) {
  transcript.Add("banner\r\n\r\n" + std::string(kCwd) + ">" + kPath + "ping.exe 10.0.0.1\r\n\r\n" +
                 "Pinging 10.0.0.1 with 32 bytes of data:\r\n" + kTTL + "\r\n");
  for (int k = 0; k < 3; ++k) transcript.Add(kTimeout + "\r\n");
  transcript.Add(std::string("\r\n") + kCwd + ">");
  Evaluate(Hosts({"10.0.0.1"}), "10.0.0.1", "");
  // Examined: three Timeout lines and the closing prompt.
  EXPECT_EQ(grid.Cell(ColState, 1), "dead");
}

TEST_F(EvaluatorTest, HostsBeyondTheGridAreWalkedButNotWritten) {
  std::vector<std::string> addresses;
  CheckWriter writer(transcript);
  for (int k = 1; k <= 17; ++k) {
    addresses.push_back("10.0.0." + std::to_string(k));
    writer.Ping(addresses.back(), std::vector<std::string>(4, k % 2 ? kTTL : kTimeout));
  }
  std::vector<std::string> table = {"", "Interface: 10.0.0.100 --- 0x2", "  Internet Address"};
  for (const std::string& address : addresses) {
    std::string line = "  " + address;
    line.resize(24, ' ');
    table.push_back(line + "02-00-00-00-00-" + address.substr(7));
  }
  writer.Arp(table);
  for (const std::string& address : addresses) {
    writer.Nslookup(address, {"Server:  UnKnown", "", "Name:    h" + address.substr(7) + ".lab"});
  }
  // The DNS server is host 17: it has no row, but its state still opens the name phase.
  Evaluate(Hosts(addresses), "10.0.0.17");
  EXPECT_EQ(grid.Cell(ColState, 15), "alive");
  EXPECT_EQ(grid.Cell(ColState, 14), "unknown");
  EXPECT_EQ(grid.Cell(ColMACAddress, 15), "02-00-00-00-00-15");
  EXPECT_EQ(grid.Cell(ColDNSName, 15), "h15.lab");
  EXPECT_EQ(grid.Cell(ColDNSName, 1), "h1.lab");
}

// ---- phase 2: the ARP table ------------------------------------------------------------------

TEST_F(EvaluatorTest, ArpTableColumnsAndDuplicates) {
  const std::vector<std::string> alive(4, kTTL);
  CheckWriter(transcript)
      .Ping("10.0.0.1", alive)
      .Ping("10.0.0.1", alive)
      .Ping("10.0.0.3", alive)
      .Ping("10.0.0.4", alive)
      .Ping("10.0.0.5", alive)
      .Arp({"", "Interface: 10.0.0.100 --- 0x2", "  Internet Address      Physical Address      Type",
            "  10.0.0.1              02-00-00-00-00-01     dynamic   ",
            "  10.0.0.3              02-00-00-00-00-03",  // short line, no type
            "  10.0.0.4              02-00-00-00-00-04-05-06-07",  // columns 25 to 41 only
            "", "Interface: 10.0.1.100 --- 0x3", "  Internet Address      Physical Address      Type",
            "  10.0.0.1              02-00-00-00-01-01     dynamic   ",
            "10.0.0.3                02-00-00-00-00-33"})  // address not in columns 3-17
      .Bare();
  Evaluate(Hosts({"10.0.0.1", "10.0.0.1", "10.0.0.3", "10.0.0.4", "10.0.0.5"}), "10.0.0.9");
  EXPECT_EQ(grid.Column(ColMACAddress, 5),
            (std::vector<std::string>{"02-00-00-00-01-01", "02-00-00-00-01-01", "02-00-00-00-00-03",
                                      "02-00-00-00-00-04", TableGrid::Old(2, 5)}));
}

TEST_F(EvaluatorTest, ArpTableIsSearchedWithTheAddressInDottedDecimal) {
  const std::vector<std::string> alive(4, kTTL);
  CheckWriter(transcript)
      .Ping("10.0.0.10", alive)
      .Ping("10.0.0.3", alive)
      .Arp({"", "Interface: 10.0.0.100 --- 0x2", "  Internet Address      Physical Address      Type",
            "  10.0.0.8              02-00-00-00-00-08     dynamic   ",
            "  10.0.0.10             02-00-00-00-00-0a     dynamic   ",
            "  10.0.0.3              02-00-00-00-00-03     dynamic   "});
  // As the file holds them; the tools were given 10.0.0.10 and 10.0.0.3.
  Evaluate(Hosts({"010.000.000.010", " 10.0.0.$3"}), "10.0.0.9");
  EXPECT_EQ(grid.Column(ColMACAddress, 2),
            (std::vector<std::string>{"02-00-00-00-00-0a", "02-00-00-00-00-03"}));
}

TEST_F(EvaluatorTest, ArpRunWithoutTableOrEchoStillLetsNamesBeRead) {
  for (const bool echoed : {true, false}) {
    SCOPED_TRACE(echoed ? "no ARP entries" : "arp run ended on its first prompt");
    grid = TableGrid();
    CheckWriter writer(transcript);
    writer.Ping("10.0.0.1", std::vector<std::string>(4, kTTL));
    if (echoed) {
      writer.Arp({"No ARP Entries Found."});
    } else {
      writer.Bare();
    }
    writer.Nslookup("10.0.0.1", {"Server:  UnKnown", "", "Name:    one.lab"});
    Evaluate(Hosts({"10.0.0.1"}), "10.0.0.1");
    EXPECT_EQ(grid.Cell(ColMACAddress, 1), TableGrid::Old(ColMACAddress, 1));
    EXPECT_EQ(grid.Cell(ColDNSName, 1), "one.lab");
  }
}

// ---- phase 3: names ------------------------------------------------------------------------

TEST_F(EvaluatorTest, NameLinesAreStrippedOfNameAndBlanks) {
  const std::vector<std::string> alive(4, kTTL);
  CheckWriter(transcript)
      .Ping("10.0.0.1", alive).Ping("10.0.0.2", alive).Ping("10.0.0.3", alive)
      .Arp({"", "Interface: 10.0.0.100 --- 0x2"})
      .Nslookup("10.0.0.1", {"Server:  UnKnown", "", "Name:    a b .lab  ", "Address:  10.0.0.1"})
      .Nslookup("10.0.0.2", {"Name:\tb.lab", "Name: second.lab"})
      .Nslookup("10.0.0.3", {"Server:  UnKnown", "HostName: Name:c.lab"});
  Evaluate(Hosts({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), "10.0.0.1");
  // Only a line that begins with "Name:" is an answer.
  EXPECT_EQ(grid.Column(ColDNSName, 3), (std::vector<std::string>{"ab.lab", "\tb.lab", "-unknown-"}));
}

TEST_F(EvaluatorTest, EmptyNameLeavesTheFollowingHostsTheirOwnNames) {
  const std::vector<std::string> alive(4, kTTL);
  CheckWriter(transcript)
      .Ping("10.0.0.1", alive).Ping("10.0.0.2", alive).Ping("10.0.0.3", alive)
      .Arp({"", "Interface: 10.0.0.100 --- 0x2"})
      .Nslookup("10.0.0.1", {"Server:  UnKnown", "", "Name:    ", "Address:  10.0.0.1"})
      .Nslookup("10.0.0.2", {"Name:    two.lab"})
      .Nslookup("10.0.0.3", {"Name:    three.lab"});
  Evaluate(Hosts({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), "10.0.0.1");
  EXPECT_EQ(grid.Column(ColDNSName, 3), (std::vector<std::string>{"", "two.lab", "three.lab"}));
}

TEST_F(EvaluatorTest, EmptyNamesOfTheLastHostStopAtTheHostList) {
  const std::vector<std::string> alive(4, kTTL);
  CheckWriter(transcript)
      .Ping("10.0.0.1", alive)
      .Arp({"", "Interface: 10.0.0.100 --- 0x2"})
      .Nslookup("10.0.0.1", {"Name:", "Name:  ", "Name: x.lab"});
  Evaluate(Hosts({"10.0.0.1"}), "10.0.0.1");
  EXPECT_EQ(grid.Cell(ColDNSName, 1), "");
  EXPECT_EQ(grid.Cell(ColDNSName, 2), TableGrid::Old(ColDNSName, 2));
}

// ---- stopped commands end their runs in every phase -----------------------------------------

TEST_F(EvaluatorTest, AStoppedLookupLeavesTheFollowingHostsTheirOwnNames) {
  const std::vector<std::string> alive(4, kTTL);
  CheckWriter(transcript)
      .Ping("10.0.0.1", alive).Ping("10.0.0.2", alive).Ping("10.0.0.3", alive)
      .Arp({"", "Interface: 10.0.0.100 --- 0x2"})
      .Stopped("nslookup.exe 10.0.0.1", {"Server:  UnKnown", "Address:  10.0.0.1"})
      .Nslookup("10.0.0.2", {"Name:    two.lab"})
      .Nslookup("10.0.0.3", {"Name:    three.lab"});
  Evaluate(Hosts({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), "10.0.0.1");
  EXPECT_EQ(grid.Column(ColDNSName, 3),
            (std::vector<std::string>{"-unknown-", "two.lab", "three.lab"}));
}

TEST_F(EvaluatorTest, AStoppedArpRunKeepsItsEntriesAndTheNamesTheirHosts) {
  const std::vector<std::string> alive(4, kTTL);
  CheckWriter(transcript)
      .Ping("10.0.0.1", alive).Ping("10.0.0.2", alive)
      .Stopped("arp.exe -a ", {"", "Interface: 10.0.0.100 --- 0x2",
                               "  Internet Address      Physical Address      Type",
                               "  10.0.0.1              02-00-00-00-00-01     dynamic   "})
      .Nslookup("10.0.0.1", {"Name:    one.lab"})
      .Nslookup("10.0.0.2", {"Name:    two.lab"});
  Evaluate(Hosts({"10.0.0.1", "10.0.0.2"}), "10.0.0.1");
  EXPECT_EQ(grid.Column(ColMACAddress, 2),
            (std::vector<std::string>{"02-00-00-00-00-01", TableGrid::Old(ColMACAddress, 2)}));
  EXPECT_EQ(grid.Column(ColDNSName, 2), (std::vector<std::string>{"one.lab", "two.lab"}));
}

TEST_F(EvaluatorTest, ResultsCoverEveryHostBeyondTheGrid) {
  const std::vector<std::string> alive(4, kTTL);
  std::vector<std::string> addresses;
  CheckWriter writer(transcript);
  for (int n = 1; n <= 17; ++n) {
    addresses.push_back("10.0.0." + std::to_string(n));
    writer.Ping(addresses.back(), n == 17 ? std::vector<std::string>(4, "Timeout") : alive);
  }
  writer.Arp({"", "Interface: 10.0.0.100 --- 0x2", "  Internet Address      Physical Address",
              "  10.0.0.16             02-00-00-00-00-10     dynamic   "});
  for (const std::string& address : addresses) writer.Nslookup(address, {"Name:    h.lab"});
  const HostResults results =
      EvaluateResults(transcript, FindRunEnds(transcript, kCwd), Hosts(addresses),
                      ToolPaths{"ping.exe", kArp, kNslookup}, "10.0.0.1", kCwd);
  ASSERT_EQ(results.size(), 17u);
  EXPECT_EQ(results[15].macAddress, "02-00-00-00-00-10");
  EXPECT_EQ(results[16].state, "unknown");
  EXPECT_EQ(results[16].dnsName, "h.lab");
  EXPECT_FALSE(results[0].macAddress.has_value());
}

TEST_F(EvaluatorTest, WhatARunHoldsBeyondItsAnswerIsNoResultOfTheNextHost) {
  // Host 1's run holds its ping twice; host 2's run ended before its ping printed a line.
  const std::string answer = "\r\nPinging 10.0.0.1 with 32 bytes of data:\r\n" + kTTL +
                             "\r\n" + kTTL + "\r\n" + kTTL + "\r\n" + kTTL +
                             "\r\n\r\nPing statistics for 10.0.0.1:\r\n"
                             "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\r\n";
  transcript.Clear();
  transcript.Add("Lanterix command interpreter 1.0 (Linux)\r\n\r\n" + std::string(kCwd) +
                 ">" + kPath + "ping.exe 10.0.0.1\r\n" + answer + answer + "\r\n" + kCwd + ">");
  CheckWriter writer(transcript, false);
  writer.Bare();
  Evaluate(Hosts({"10.0.0.1", "10.0.0.2"}), "10.0.0.1", "", "");
  EXPECT_EQ(grid.Column(ColState, 2), (std::vector<std::string>{"alive", "unknown"}));
}

}  // namespace
