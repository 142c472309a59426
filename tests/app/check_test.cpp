// Whole checks through the real interpreter, with recorded tools placed in the working
// directory, where the locator finds them first.
#include "checkfixture.h"

namespace {

std::vector<std::string> NonEmptyLines(const Transcript& transcript) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < transcript.Count(); ++i)
    if (!transcript.Line(i).empty()) lines.emplace_back(transcript.Line(i));
  return lines;
}

using CheckTest = CheckFixture;

TEST_F(CheckTest, TwoHostsRunInOrderAndFillTheGrid) {
  ASSERT_EQ(window.LocatedTools().ping, "ping.exe");
  ASSERT_EQ(window.LocatedTools().arp, "arp.exe");
  ASSERT_EQ(window.LocatedTools().nslookup, "nslookup.exe");
  Load("Loopback\nDNS=127.0.0.1\n"
       "first           127.0.0.1       answers\n"
       "second          127.0.0.2       silent\n");
  ASSERT_TRUE(RunCheck());
  EXPECT_TRUE(boxes.errorReports.empty());

  const std::string prompt = TfLanterix::CurrentDirectory() + ">";
  const std::vector<std::string> lines = NonEmptyLines(window.Engine().transcript());
  std::vector<std::string> expected;
  auto run = [&](const std::string& command, const std::vector<std::string>& output) {
    expected.push_back(lines.empty() ? "" : lines[0]);  // the interpreter's banner
    expected.push_back(prompt + command);
    expected.insert(expected.end(), output.begin(), output.end());
    expected.push_back(prompt);
  };
  const std::string reply = "Reply from 127.0.0.1: bytes=32 time<1ms TTL=64";
  run("ping.exe 127.0.0.1", {"Pinging 127.0.0.1 with 32 bytes of data:", reply, reply, reply,
                             reply, "Ping statistics for 127.0.0.1:",
                             "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),"});
  const std::string timeout = "Request timed out.";
  run("ping.exe 127.0.0.2", {"Pinging 127.0.0.2 with 32 bytes of data:", timeout, timeout,
                             timeout, timeout, "Ping statistics for 127.0.0.2:",
                             "    Packets: Sent = 4, Received = 0, Lost = 4 (100% loss),"});
  run("arp.exe -a ", {"Interface: 127.0.0.1 --- 0x1",
                      "  Internet Address      Physical Address      Type",
                      "  127.0.0.1             00-11-22-33-44-01     dynamic   ",
                      "  127.0.0.2             00-11-22-33-44-02     static    "});
  run("nslookup.exe 127.0.0.1", {"Server:  UnKnown", "Address:  127.0.0.1",
                                 "Name:    host-1.lab", "Address:  127.0.0.1"});
  run("nslookup.exe 127.0.0.2", {"Server:  UnKnown", "Address:  127.0.0.1",
                                 "Name:    host-2.lab", "Address:  127.0.0.2"});
  EXPECT_EQ(lines, expected);

  const std::vector<std::array<std::string, 3>> results = {
      {"00-11-22-33-44-01", "host-1.lab", "alive"}, {"00-11-22-33-44-02", "host-2.lab", "dead"}};
  for (int row = 1; row <= 2; ++row) {
    EXPECT_EQ(Cell(2, row), results[row - 1][0]);
    EXPECT_EQ(Cell(4, row), results[row - 1][1]);
    EXPECT_EQ(Cell(5, row), results[row - 1][2]);
  }
}

TEST_F(CheckTest, ADnsLineWithABlankStillGivesTheServerItsResults) {
  // The server's address keeps its blank, so it becomes a row of its own; the tools get
  // the address without it, or the server's row has no result and no name is read.
  Load("Loopback\nDNS= 127.0.0.1\n"
       "first           127.0.0.1       answers\n");
  ASSERT_EQ(window.Hosts().size(), 2u);
  ASSERT_EQ(window.Hosts()[1].IPAddress, " 127.0.0.1");
  ASSERT_TRUE(RunCheck());
  EXPECT_EQ(Cell(ColState, 2), "alive");
  EXPECT_EQ(Cell(ColDNSName, 1), "host-1.lab");
  EXPECT_EQ(Cell(ColDNSName, 2), "host-1.lab");
  EXPECT_TRUE(TranscriptHas("nslookup.exe 127.0.0.1\r\n"));  // in dotted decimal
}

}  // namespace
