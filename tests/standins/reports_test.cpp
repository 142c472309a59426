// What arp.exe and ping.exe print: the neighbour table in Windows columns, the ping lines
// and statistics, and the translation of the system ping's recorded output.

#include "standins/arptable.h"
#include "standins/inetaddr.h"
#include "standins/pingreport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace standin;
using Kind = PingResult::Kind;

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(LANTERIX_TEST_DATA) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::uint32_t Ip(const char* text) { return *ParseInetAddress(text); }

TEST(PlatformArpTable, KeepsCompleteEntriesWithLowercaseDashedMacs) {
  const auto entries = ParseProcNetArp(ReadData("proc-net-arp.txt"));
  ASSERT_EQ(entries.size(), 4u);  // the incomplete .77 and the all-zero .13 are left out
  EXPECT_EQ(entries[0].address, Ip("198.18.1.12"));
  EXPECT_EQ(entries[0].mac, "02-4c-58-00-01-0c");
  EXPECT_FALSE(entries[0].permanent);
  EXPECT_EQ(entries[0].device, "eth0");
  EXPECT_TRUE(entries[2].permanent);  // flags 0x6
  EXPECT_TRUE(ParseProcNetArp("").empty());
  EXPECT_TRUE(ParseProcNetArp("garbage\n1.2.3.4 0x1 0xzz 02:00:00:00:00:01 * eth0\n").empty());
}

TEST(PlatformArpTable, PrintsInterfacesInIndexOrderWithExactColumns) {
  const std::vector<ArpInterface> interfaces = {{"eth0", Ip("198.18.1.10"), 2},
                                                {"wlan0", Ip("10.9.0.20"), 26}};
  const std::string text = FormatArpTable(ParseProcNetArp(ReadData("proc-net-arp.txt")), interfaces);
  EXPECT_EQ(text,
            "\r\n"
            "Interface: 198.18.1.10 --- 0x2\r\n"
            "  Internet Address      Physical Address      Type\r\n"
            "  198.18.1.1            02-4c-58-00-01-01     dynamic   \r\n"
            "  198.18.1.12           02-4c-58-00-01-0c     dynamic   \r\n"
            "\r\n"
            "Interface: 10.9.0.20 --- 0x1a\r\n"
            "  Internet Address      Physical Address      Type\r\n"
            "  10.9.0.5              aa-bb-cc-dd-ee-01     static    \r\n"
            "\r\n"
            "Interface: 0.0.0.0 --- 0x0\r\n"
            "  Internet Address      Physical Address      Type\r\n"
            "  172.20.0.9            02-00-00-00-00-09     dynamic   \r\n");
  EXPECT_EQ(FormatArpTable({}, interfaces), "No ARP Entries Found.\r\n");
}

PingResult Reply(const char* from, std::uint32_t us, int ttl) {
  PingResult r{Kind::Reply};
  r.from = Ip(from);
  r.roundTripUs = us;
  r.ttl = ttl;
  r.bytes = 32;
  return r;
}

PingResult Unreachable(const char* from, bool net = false) {
  PingResult r{Kind::Unreachable};
  r.from = Ip(from);
  r.netUnreachable = net;
  return r;
}

TEST(PlatformPingReport, LinesInTheWindowsWording) {
  EXPECT_EQ(PingingText(Ip("10.0.0.1"), 32), "\r\nPinging 10.0.0.1 with 32 bytes of data:\r\n");
  EXPECT_EQ(ResultLine(Reply("10.0.0.1", 999, 64)), "Reply from 10.0.0.1: bytes=32 time<1ms TTL=64\r\n");
  EXPECT_EQ(ResultLine(Reply("10.0.0.1", 12'700, 128)), "Reply from 10.0.0.1: bytes=32 time=12ms TTL=128\r\n");
  EXPECT_EQ(ResultLine(Unreachable("10.0.0.254")), "Reply from 10.0.0.254: Destination host unreachable.\r\n");
  EXPECT_EQ(ResultLine(Unreachable("10.0.0.254", true)), "Reply from 10.0.0.254: Destination net unreachable.\r\n");
  EXPECT_EQ(ResultLine(PingResult{Kind::TimedOut}), "Request timed out.\r\n");
  EXPECT_EQ(ResultLine(PingResult{Kind::TransmitFailed}), "PING: transmit failed. General failure.\r\n");
  EXPECT_EQ(UnknownHostText("nosuch.lan"),
            "Ping request could not find host nosuch.lan. Please check the name and try again.\r\n");
}

TEST(PlatformPingReport, StatisticsCountReportsAsReceivedButTimesOnlyFromReplies) {
  const auto target = Ip("10.0.0.1");
  EXPECT_EQ(StatisticsText(target, {Reply("10.0.0.1", 400, 64), Reply("10.0.0.1", 3'000, 64),
                                    PingResult{Kind::TimedOut}, Reply("10.0.0.1", 2'500, 64)}),
            "\r\nPing statistics for 10.0.0.1:\r\n"
            "    Packets: Sent = 4, Received = 3, Lost = 1 (25% loss),\r\n"
            "Approximate round trip times in milli-seconds:\r\n"
            "    Minimum = 0ms, Maximum = 3ms, Average = 1ms\r\n");
  const std::vector<PingResult> unreachable(4, Unreachable("10.0.0.254"));
  EXPECT_EQ(StatisticsText(target, unreachable),
            "\r\nPing statistics for 10.0.0.1:\r\n"
            "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\r\n");
  EXPECT_EQ(PingExitCode(unreachable), 1);
  EXPECT_EQ(PingExitCode({PingResult{Kind::TimedOut}, Reply("10.0.0.1", 1, 64)}), 0);
  EXPECT_EQ(StatisticsText(target, std::vector<PingResult>(3, PingResult{Kind::TimedOut})),
            "\r\nPing statistics for 10.0.0.1:\r\n"
            "    Packets: Sent = 3, Received = 0, Lost = 3 (100% loss),\r\n");
}

// Feeds a recorded output of the system ping line by line and returns the result lines.
std::string Translate(const std::string& output, int count = 4) {
  IputilsPingTranslator translator(count);
  std::string lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
    for (const auto& r : translator.Feed(line)) lines += ResultLine(r);
  for (const auto& r : translator.Finish()) lines += ResultLine(r);
  return lines;
}

TEST(PlatformIputilsTranslation, RecordedRunsBecomeWindowsLines) {
  // Runs of the system ping (-n -c 4 -i 0.25 -W 1 -s 32) recorded in the test lab; each
  // gives the same line for all four requests.
  const struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"iputils-answering.txt", "Reply from 198.18.1.12: bytes=32 time<1ms TTL=64\r\n"},
      {"iputils-far.txt", "Reply from 198.18.2.2: bytes=32 time<1ms TTL=63\r\n"},
      {"iputils-unreachable.txt", "Reply from 198.18.1.1: Destination host unreachable.\r\n"},
      {"iputils-silent.txt", "Request timed out.\r\n"},
      {"iputils-noroute.txt", "PING: transmit failed. General failure.\r\n"},
  };
  for (const auto& c : cases) {
    const std::string line = c.line;
    EXPECT_EQ(Translate(ReadData(c.file)), line + line + line + line) << c.file;
  }
}

TEST(PlatformIputilsTranslation, GapsTimeOutInOrderAndOddLinesAreIgnored) {
  const std::string output =
      "PING 10.0.0.1 (10.0.0.1) 32(60) bytes of data.\n"
      "40 bytes from 10.0.0.1: icmp_seq=2 ttl=64 time=12.5 ms\n"
      "40 bytes from 10.0.0.1: icmp_seq=2 ttl=64 time=13.0 ms (DUP!)\n"
      "From 10.0.0.254 icmp_seq=3 Destination Net Unreachable\n"
      "40 bytes from 10.0.0.1: icmp_seq=9 ttl=64 time=1 ms\n"
      "40 bytes from nonsense: icmp_seq=4 ttl=64 time=1 ms\n"
      "From 10.0.0.254 icmp_seq=1 Time to live exceeded\n";
  EXPECT_EQ(Translate(output),
            "Request timed out.\r\n"
            "Reply from 10.0.0.1: bytes=32 time=12ms TTL=64\r\n"
            "Reply from 10.0.0.254: Destination net unreachable.\r\n"
            "Request timed out.\r\n");
  EXPECT_EQ(Translate("PING x\nping: sendmsg: Network is unreachable\n"
                      "40 bytes from 10.0.0.1: icmp_seq=2 ttl=64 time=0.1 ms\n", 3),
            "PING: transmit failed. General failure.\r\n"
            "Reply from 10.0.0.1: bytes=32 time<1ms TTL=64\r\n"
            "Request timed out.\r\n");
}

}  // namespace
