// A data error names the file, the line, the column and the text found, and for the
// common slips what to do; the "Data error" box keeps its text and carries these details.
#include "model/addresslist.h"
#include "model/networkfile.h"
#include "support/recordingmessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DetailsCase {
  const char* label;
  std::string bytes;
  std::string details;
};

void PrintTo(const DetailsCase& c, std::ostream* os) { *os << c.label; }

std::vector<DetailsCase> DetailsCases() {
  const std::string head = "Office\nDNS=10.0.0.1\n";
  return {
      {"a wrong number, empty lines counted",
       "Office\n\nDNS=10.0.0.1\nrouter          10.0.0.1\n\n\nprinter         10.0.0.300\n",
       "office.nwd:7:17: \"10.0.0.300\" is not an IPv4 address"},
      {"the address found further right, CR LF line ends",
       "Office\r\nDNS=10.0.0.1\r\nrouter            10.0.0.1234\r\n",
       "office.nwd:3:19: \"10.0.0.1234\" is not an IPv4 address"},
      {"a name longer than its column",
       head + "accounting-printer-2 192.168.1.30\n",
       "office.nwd:3:17: \"er-2 192.168.1.\" is not an IPv4 address; the name is longer than "
       "its 15 columns: shorten it, so that the address begins in column 17"},
      {"a name of several words longer than its column",
       head + "printer room 2nd floor 10.0.0.40\n",
       "office.nwd:3:18: \"floor 10.0.0.4\" is not an IPv4 address; the name is longer than "
       "its 15 columns: shorten it, so that the address begins in column 17"},
      {"a tab where blanks are expected", head + "pc\t10.0.0.5\tdesk\n",
       "office.nwd:3:17: no IPv4 address in columns 17 to 31; a tab stands where blanks are "
       "expected: the columns count a tab as one, so put blanks before the address to begin "
       "it in column 17"},
      {"an address too far left", head + "pc    10.0.0.5\n",
       "office.nwd:3:17: no IPv4 address in columns 17 to 31; the address begins in column 7: "
       "move it to column 17 (columns 17 to 31 hold the address)"},
      {"a broadcast address", head + "all             10.0.0.255\n",
       "office.nwd:3:17: \"10.0.0.255\" is not a host's IPv4 address: its last number must be 1 "
       "to 254"},
      {"a control character is shown, not sent", head + "pc              10.0.\x01.5\n",
       "office.nwd:3:17: \"10.0.\\x01.5\" is not an IPv4 address"},
      {"dns= in lower case", "Office\ndns=10.0.0.1\n",
       "office.nwd:2:1: \"dns=10.0.0.1\" is not DNS= and the DNS server's IPv4 address; write "
       "DNS= in capital letters"},
      {"a blank before the equals sign", "Office\n  DNS =10.0.0.1\n",
       "office.nwd:2:3: \"DNS =10.0.0.1\" is not DNS= and the DNS server's IPv4 address; write "
       "DNS= with no blank before the equals sign"},
      {"the DNS line left out", "Office\nrouter          10.0.0.1\n",
       "office.nwd:2:1: \"router          10.0.0.1\" is not DNS= and the DNS server's IPv4 "
       "address; the second line must name the DNS server: DNS= and its address, e.g. "
       "DNS=192.168.1.1"},
      {"a wrong DNS server address", "Office\n\n  DNS=10.0.0.300\n",
       "office.nwd:3:7: \"10.0.0.300\" is not an IPv4 address"},
      {"DNS= without an address", "Office\nDNS=\n", "office.nwd:2:5: no address after DNS="},
      {"no DNS line at all", "Office\n",
       "office.nwd: the file ends before its DNS= line; the second line must name the DNS "
       "server: DNS= and its address, e.g. DNS=192.168.1.1"},
  };
}

class DataErrorDetails : public testing::TestWithParam<DetailsCase> {};

TEST_P(DataErrorDetails, NameTheFileLineColumnAndTextFound) {
  const DetailsCase& c = GetParam();
  std::string title, dns, error;
  TComputers hosts;
  RecordingMessages messages;
  ReadNetworkText(c.bytes, "office.nwd", title, dns, hosts, error, messages);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].caption, "Data error");
  EXPECT_EQ(messages.boxes[0].text, error);  // the box's own text as it always was
  EXPECT_TRUE(error.ends_with("! Please, make correction in the network description file."));
  EXPECT_EQ(messages.boxes[0].details, c.details);
}

INSTANTIATE_TEST_SUITE_P(Slips, DataErrorDetails, testing::ValuesIn(DetailsCases()));

TEST(ReadNetworkText, ReadsAsTheFileReaderDoes) {
  std::string title, dns, error;
  TComputers hosts;
  RecordingMessages messages;
  ReadNetworkText("Office\r\nDNS=10.0.0.9\r\npc              10.0.0.5        desk\x1Agone",
                  "office.nwd", title, dns, hosts, error, messages);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(messages.boxes.empty());
  EXPECT_EQ(title, "Office");
  ASSERT_EQ(hosts.size(), 2u);  // the DNS server added last
  EXPECT_EQ(hosts[0].Description, "desk");
  EXPECT_EQ(hosts[1].IPAddress, "10.0.0.9");
}

// ---- address lists ---------------------------------------------------------------------

TEST(AddressList, IsToldFromADescriptionFileByItsFirstLine) {
  EXPECT_TRUE(IsAddressList("10.0.0.1\n10.0.0.2\n"));
  EXPECT_TRUE(IsAddressList("\n# office\n  10.0.0.1\r\n"));
  EXPECT_TRUE(IsAddressList("10.0.0.1\nnot an address\n"));  // read as a list, and refused
  EXPECT_FALSE(IsAddressList("Office\nDNS=10.0.0.1\n"));
  EXPECT_FALSE(IsAddressList(""));
}

TEST(AddressList, ReadsOneAddressALineAndNamesTheFirstBadLine) {
  std::vector<std::string> addresses;
  EXPECT_FALSE(ReadAddressList("# office\n10.0.0.1\n\n  10.0.0.2  \r\n10.0.0.1", addresses));
  EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.1"}));

  const auto error = ReadAddressList("10.0.0.1\n\n  10.0.0.300\n", addresses);
  ASSERT_TRUE(error);
  EXPECT_EQ(DescribeDataError("-", *error), "-:3:3: \"10.0.0.300\" is not an IPv4 address");
  EXPECT_TRUE(addresses.empty());
  EXPECT_EQ(DescribeDataError("-", *ReadAddressList("10.0.0.1 10.0.0.2\n", addresses)),
            "-:1:1: \"10.0.0.1 10.0.0.2\" is not an IPv4 address; give one address a line");
}

TEST(AddressList, NamesEachHostByItsAddressAndAddsTheDnsServer) {
  const TComputers hosts = HostsOfAddresses({"10.0.0.1", "10.0.0.2"}, "10.0.0.9");
  ASSERT_EQ(hosts.size(), 3u);
  EXPECT_EQ(hosts[0].Name, "10.0.0.1");
  EXPECT_EQ(hosts[1].IPAddress, "10.0.0.2");
  EXPECT_EQ(hosts[2].IPAddress, "10.0.0.9");
  EXPECT_EQ(hosts[2].Name, "10.0.0.9");
  EXPECT_EQ(HostsOfAddresses({"10.0.0.1"}, "10.0.0.1").size(), 1u);  // listed already
  EXPECT_EQ(HostsOfAddresses({"10.0.0.1"}, "").size(), 1u);          // no DNS server
}

}  // namespace
