#include "model/ipaddress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct NumberCase {
  std::string text;
  std::optional<std::int32_t> value;  // nullopt: the conversion fails
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StrToInt32Test : public testing::TestWithParam<NumberCase> {};

TEST_P(StrToInt32Test, Converts) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(StrToInt32(c.text), c.value) << "text: \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, StrToInt32Test,
    testing::Values(
        // decimal, signs, blanks
        NumberCase{"0", 0}, NumberCase{"255", 255}, NumberCase{"007", 7},
        NumberCase{"+12", 12}, NumberCase{"-12", -12}, NumberCase{"-0", 0},
        NumberCase{" \t 42", 42}, NumberCase{"\t+5", 5},
        NumberCase{"42 ", std::nullopt}, NumberCase{"4 2", std::nullopt},
        NumberCase{"42\t", std::nullopt}, NumberCase{"- 1", std::nullopt},
        NumberCase{"+-1", std::nullopt}, NumberCase{"--1", std::nullopt},
        NumberCase{"", std::nullopt}, NumberCase{"   ", std::nullopt},
        NumberCase{"+", std::nullopt}, NumberCase{"-", std::nullopt},
        NumberCase{"\n1", std::nullopt}, NumberCase{"1a", std::nullopt},
        // hexadecimal: $ x X 0x 0X, after the sign
        NumberCase{"$ff", 255}, NumberCase{"$FF", 255}, NumberCase{"xA", 10},
        NumberCase{"X1f", 31}, NumberCase{"0x10", 16}, NumberCase{"0XfF", 255},
        NumberCase{"-$10", -16}, NumberCase{"+0x1", 1}, NumberCase{" \t$7", 7},
        NumberCase{"$", std::nullopt}, NumberCase{"x", std::nullopt},
        NumberCase{"0x", std::nullopt}, NumberCase{"0X", std::nullopt},
        NumberCase{"-0x", std::nullopt}, NumberCase{"$g", std::nullopt},
        NumberCase{"0xg", std::nullopt}, NumberCase{"$-1", std::nullopt},
        NumberCase{"$ 1", std::nullopt}, NumberCase{"0$1", std::nullopt},
        NumberCase{"00x1", std::nullopt}, NumberCase{"$$1", std::nullopt},
        // octal and binary
        NumberCase{"&17", 15}, NumberCase{"-&10", -8}, NumberCase{"&8", std::nullopt},
        NumberCase{"&", std::nullopt}, NumberCase{"%101", 5}, NumberCase{"+%1", 1},
        NumberCase{"%2", std::nullopt}, NumberCase{"%", std::nullopt},
        NumberCase{"&0x1", std::nullopt}, NumberCase{"%$1", std::nullopt},
        // the signed 32-bit range, never wrapping
        NumberCase{"2147483647", 2147483647}, NumberCase{"2147483648", std::nullopt},
        NumberCase{"-2147483648", INT32_MIN}, NumberCase{"-2147483649", std::nullopt},
        NumberCase{"$7fffffff", 2147483647}, NumberCase{"$80000000", std::nullopt},
        NumberCase{"-$80000000", INT32_MIN}, NumberCase{"$ffffffff", std::nullopt},
        NumberCase{"4294967297", std::nullopt}, NumberCase{"18446744073709551617", std::nullopt},
        NumberCase{"99999999999999999999999999999", std::nullopt},
        // at most 255 characters, leading blanks included
        NumberCase{std::string(254, ' ') + "1", 1},
        NumberCase{std::string(255, ' ') + "1", std::nullopt},
        NumberCase{std::string(255, '0'), 0}, NumberCase{std::string(256, '0'), std::nullopt}));

struct AddressCase {
  std::string text;
  bool valid;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IsValidIPAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(IsValidIPAddressTest, Checks) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(IsValidIPAddress(c.text), c.valid) << "text: \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, IsValidIPAddressTest,
    testing::Values(
        AddressCase{"192.168.1.10", true}, AddressCase{"1.1.1.1", true},
        AddressCase{"0.0.0.1", true}, AddressCase{"255.255.255.254", true},
        AddressCase{"192.168.1.0", false}, AddressCase{"192.168.1.255", false},
        AddressCase{"10.0.0.256", false}, AddressCase{"256.1.1.1", false},
        AddressCase{"1.2.3", false}, AddressCase{"1.1.1.", false}, AddressCase{"", false},
        AddressCase{"1.1.1.10.", false}, AddressCase{"1.2.3.4.5", false},
        AddressCase{"1..2.3.4", false}, AddressCase{"1.2..3.4", false},
        AddressCase{"1.2.3.4294967297", false}, AddressCase{"1.1.1.18446744073709551617", false},
        AddressCase{"4294967297.1.1.1", false}, AddressCase{"1.2.3.-1", false},
        AddressCase{"-1.2.3.4", false}, AddressCase{"-0.2.3.4", true},
        AddressCase{"+1.+2.+3.+4", true}, AddressCase{"1.1.1.-0", false},
        // blanks and tabs: leading ones pass in every piece, trailing ones fail
        AddressCase{" 1.2.3.4", true}, AddressCase{"1.2.3.4 ", false},
        AddressCase{"1. 2.\t3. 4", true}, AddressCase{"1 .2.3.4", false},
        AddressCase{"1.2.3.4\t", false}, AddressCase{"1.2.3. 4", true},
        // radix prefixes in pieces
        AddressCase{"$c0.$a8.x1.0x0A", true}, AddressCase{"&300.&250.%1.%11", true},
        AddressCase{"$100.1.1.1", false}, AddressCase{"1.1.1.$ff", false},
        AddressCase{"1.1.1.0x0", false}, AddressCase{"0x.1.1.1", false},
        AddressCase{"$.1.1.1", false}, AddressCase{"&9.1.1.1", false},
        // no dot at all
        AddressCase{"1234567", false}, AddressCase{"abcdefg", false},
        // a piece of more than 255 characters fails
        AddressCase{std::string(254, ' ') + "1.1.1.1", true},
        AddressCase{std::string(255, ' ') + "1.1.1.1", false},
        AddressCase{"1.1.1." + std::string(254, '0') + "1", true},
        AddressCase{"1.1.1." + std::string(255, '0') + "1", false}));

struct DottedCase {
  std::string text;
  std::optional<std::string> dotted;  // nullopt: no address
};

void PrintTo(const DottedCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DottedDecimalTest : public testing::TestWithParam<DottedCase> {};

TEST_P(DottedDecimalTest, GivesTheAddressAsTheCheckUnderstoodIt) {
  const DottedCase& c = GetParam();
  EXPECT_EQ(DottedDecimal(c.text), c.dotted);
  EXPECT_EQ(IsValidIPAddress(c.text), c.dotted.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DottedDecimalTest,
    testing::Values(
        DottedCase{"192.168.1.10", "192.168.1.10"},
        // leading zeros are decimal digits: the tools would read them as octal
        DottedCase{"10.9.9.010", "10.9.9.10"}, DottedCase{"010.081.000.003", "10.81.0.3"},
        DottedCase{"10.81.0.030", "10.81.0.30"},
        DottedCase{" 10.0.0.1", "10.0.0.1"}, DottedCase{"1. 2.	3. 4", "1.2.3.4"},
        DottedCase{"+1.-0.$a.x1", "1.0.10.1"}, DottedCase{"$c0.$a8.&1.%11", "192.168.1.3"},
        DottedCase{"&1.&2.&3.&4", "1.2.3.4"}, DottedCase{"%1.%0.%1.%1", "1.0.1.1"},
        DottedCase{"1.2.3.4.5", std::nullopt}, DottedCase{"10.9.9.256", std::nullopt},
        DottedCase{"1.2.3", std::nullopt}));

TEST(IPAddressNumber, TheAddressesTheCheckAcceptsAsNumbers) {
  EXPECT_EQ(IPAddressNumber("10.77.1.5"), 0x0A4D0105u);
  EXPECT_EQ(IPAddressNumber("192.168.001.010"), 0xC0A8010Au);
  EXPECT_EQ(IPAddressNumber("$C0.&250. 1.%1"), 0xC0A80101u);  // the file's radix prefixes
  for (const char* refused : {"", "10.77.1", "10.77.1.0", "1.2.3.4.5", "256.1.1.1", "a.b.c.d"})
    EXPECT_EQ(IPAddressNumber(refused), std::nullopt) << refused;
  EXPECT_EQ(IPAddressText(0x0A4D0105u), "10.77.1.5");
  EXPECT_EQ(IPAddressText(0xFFFFFFFFu), "255.255.255.255");
}

}  // namespace
