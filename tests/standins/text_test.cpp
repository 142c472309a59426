// Command-line splitting and address parsing of the stand-in tools.

#include "standins/commandline.h"
#include "standins/inetaddr.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using standin::ParseInetAddress;
using standin::SplitCommandLine;
using Words = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Words words;
};

TEST(PlatformSplitCommandLine, BlanksSeparateQuotesGroupEverythingElseIsPlain) {
  const SplitCase cases[] = {
      {"", {}},
      {" \t ", {}},
      {"ping.exe 10.0.0.1", {"ping.exe", "10.0.0.1"}},
      {"  a \t b  ", {"a", "b"}},
      {"a&b|c<d>e", {"a&b|c<d>e"}},
      {"x & y | z", {"x", "&", "y", "|", "z"}},
      {"%1.%0.%1.%1 ^& (echo) > out", {"%1.%0.%1.%1", "^&", "(echo)", ">", "out"}},
      {"\"C:\\Program Files\\t.exe\" arg", {"C:\\Program Files\\t.exe", "arg"}},
      {"a\"b c\"d", {"ab cd"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"unclosed quote  runs", {"unclosed quote  runs"}},
      {"\"\"", {""}},
      {"\"a\"\"b\"", {"ab"}},
      {"tab\"\t\"inside", {"tab\tinside"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << "line: " << c.line;
}

struct AddressCase {
  const char* text;
  std::optional<std::uint32_t> address;
};

TEST(PlatformInetAddress, AcceptsTheInetAtonForms) {
  const AddressCase cases[] = {
      {"192.168.1.20", 0xc0a80114},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xffffffff},
      {"0x7f.0.0.1", 0x7f000001},
      {"0X7F.0.0.0x1", 0x7f000001},
      {"010.0.0.1", 0x08000001},       // leading zero: octal
      {"127.1", 0x7f000001},           // last part fills three bytes
      {"10.1.258", 0x0a010102},        // last part fills two bytes
      {"3232235796", 0xc0a80114},      // one part: the whole address
      {"0xffffffff", 0xffffffff},
      {"00", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInetAddress(c.text), c.address) << c.text;
}

TEST(PlatformInetAddress, RejectsEverythingElse) {
  const char* bad[] = {
      "",          "nosuch.lan", "1.2.3.4.5", "256.1.1.1",    "1.2.3.256", "1.2.65536",
      "1.16777216", "4294967296", "1..2.3",   "1.2.3.",       ".1.2.3",    "08.1.1.1",
      "0x",        "0xg.1.1.1",  " 1.2.3.4", "1.2.3.4 ",     "+1.2.3.4",  "-1.2.3.4",
      "1.2.3.4x",  "&1.&2.&3.&4", "1,2,3,4",  "99999999999999999999",
  };
  for (const char* text : bad) EXPECT_EQ(ParseInetAddress(text), std::nullopt) << text;
}

TEST(PlatformInetAddress, FormatsBackToDottedDecimal) {
  EXPECT_EQ(standin::FormatIPv4(*ParseInetAddress("0x7f.1")), "127.0.0.1");
  EXPECT_EQ(standin::FormatIPv4(*ParseInetAddress("010.0.0.1")), "8.0.0.1");
}

}  // namespace
