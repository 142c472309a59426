// The magic packet's bytes, and the MAC addresses and SecureOn passwords it is made from.
#include "wake/magicpacket.h"

#include <gtest/gtest.h>

namespace {

const std::string kCard("\x00\x1a\x2b\x3c\x4d\x5e", 6);

std::string Repeated(const std::string& bytes, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += bytes;
  return all;
}

TEST(MacAddress, ReadsTheFormsArpAndOthersPrint) {
  for (const char* text : {"00-1a-2b-3c-4d-5e", "00-1A-2B-3C-4D-5E", "00:1a:2b:3c:4d:5e",
                           "00:1A:2b:3C:4d:5E"}) {
    const BytesOrError mac = ParseMacAddress(text);
    EXPECT_EQ(mac.error, "") << text;
    EXPECT_EQ(mac.bytes, kCard) << text;
  }
}

TEST(MacAddress, RefusesEverythingElseSayingWhy) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"", "is no MAC address"},
      {"00-1a-2b-3c-4d", "is no MAC address"},           // five bytes
      {"00-1a-2b-3c-4d-5e-6f", "is no MAC address"},     // seven
      {"00-1a-2b-3c-4d-5e-", "is no MAC address"},       // a trailing dash
      {"00-1a:2b-3c-4d-5e", "is no MAC address"},        // mixed separators
      {"00.1a.2b.3c.4d.5e", "is no MAC address"},
      {"001a2b3c4d5e", "is no MAC address"},
      {"0-1a-2b-3c-4d-5eX", "is no MAC address"},        // a single digit, length still 17
      {"00-1g-2b-3c-4d-5e", "is no MAC address"},
      {" 00-1a-2b-3c-4d-5e", "is no MAC address"},
      {"00-1a-2b-3c-4d-5e;rm", "is no MAC address"},
      {"ff-ff-ff-ff-ff-ff", "group (multicast or broadcast) address"},
      {"01-00-5e-00-00-16", "group (multicast or broadcast) address"},
      {"00-00-00-00-00-00", "is no network card's address"},
  };
  for (const Case& c : cases) {
    const BytesOrError mac = ParseMacAddress(c.text);
    EXPECT_EQ(mac.bytes, "") << c.text;
    EXPECT_NE(mac.error.find(std::string("\"") + c.text + "\""), std::string::npos) << mac.error;
    EXPECT_NE(mac.error.find(c.why), std::string::npos) << mac.error;
  }
}

TEST(MacAddress, MessageShowsNoControlCharactersAndStaysShort) {
  const BytesOrError mac = ParseMacAddress("00-1a\x1b[2J" + std::string(200, 'x'));
  EXPECT_EQ(mac.error.find('\x1b'), std::string::npos);
  EXPECT_NE(mac.error.find("\"00-1a?[2J"), std::string::npos) << mac.error;
  EXPECT_LT(mac.error.size(), 200u);
}

TEST(SecureOnPassword, FourOrSixBytes) {
  EXPECT_EQ(ParseSecureOnPassword("c0-ff-ee-42").bytes, std::string("\xc0\xff\xee\x42", 4));
  EXPECT_EQ(ParseSecureOnPassword("01:23:45:67:89:AB").bytes,
            std::string("\x01\x23\x45\x67\x89\xab", 6));
  // Any bytes will do, the all-zero and group ones too: a password is no address.
  EXPECT_EQ(ParseSecureOnPassword("ff-00-00-00").error, "");
  for (const char* wrong : {"01-23-45", "01-23-45-67-89", "01-23-45-67-89-ab-cd", "0123-4567",
                            "01-23-45-6z", "01-23:45-67"}) {
    const BytesOrError password = ParseSecureOnPassword(wrong);
    EXPECT_EQ(password.bytes, "") << wrong;
    EXPECT_NE(password.error.find("is no SecureOn password"), std::string::npos) << wrong;
  }
}

TEST(MagicPacket, SixFfThenTheCardSixteenTimesThenThePassword) {
  const std::string head(6, '\xff');
  const std::string cards = Repeated(kCard, 16);
  struct Case {
    const char* password;
    std::string tail;
  };
  const Case cases[] = {
      {"", ""},
      {"c0-ff-ee-42", std::string("\xc0\xff\xee\x42", 4)},
      {"01:23:45:67:89:ab", std::string("\x01\x23\x45\x67\x89\xab", 6)},
  };
  for (const Case& c : cases) {
    const BytesOrError packet = MagicPacket("00-1A-2B-3C-4D-5E", c.password);
    EXPECT_EQ(packet.error, "") << c.password;
    EXPECT_EQ(packet.bytes, head + cards + c.tail) << c.password;
    EXPECT_EQ(packet.bytes.size(), 102 + c.tail.size()) << c.password;
  }
}

TEST(MagicPacket, NothingWithABadAddressOrPassword) {
  const BytesOrError badCard = MagicPacket("00-1a-2b-3c-4d", "c0-ff-ee-42");
  EXPECT_EQ(badCard.bytes, "");
  EXPECT_NE(badCard.error.find("is no MAC address"), std::string::npos);
  const BytesOrError badPassword = MagicPacket("00-1a-2b-3c-4d-5e", "c0-ff-ee");
  EXPECT_EQ(badPassword.bytes, "");
  EXPECT_NE(badPassword.error.find("is no SecureOn password"), std::string::npos);
}

}  // namespace
