#include "model/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  const char* name;
  std::string input;
  std::string expected;
};

class ValidUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8Test, ReplacesEachIllFormedPieceOnce) {
  EXPECT_EQ(ValidUtf8(GetParam().input), GetParam().expected);
}

#define R "\xEF\xBF\xBD"  // U+FFFD

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidUtf8Test,
    ::testing::Values(
        Utf8Case{"Ascii", "router-1", "router-1"},
        Utf8Case{"NulIsWellFormed", std::string("a\0b", 3), std::string("a\0b", 3)},
        Utf8Case{"TwoThreeFourBytes", "\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80",
                 "\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80"},
        Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        Utf8Case{"LoneContinuation", "a\x80z", "a" R "z"},
        Utf8Case{"TruncatedAtEnd", "a\xE2\x82", "a" R},
        Utf8Case{"TruncatedBeforeAscii", "\xE1\x80" "A", R "A"},
        Utf8Case{"OverlongTwoBytes", "\xC0\x80", R R},
        Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", R R R},
        Utf8Case{"Surrogate", "\xED\xA0\x80", R R R},
        Utf8Case{"AboveHighestCodePoint", "\xF4\x90\x80\x80", R R R R},
        Utf8Case{"NeverUsedBytes", "\xF5\xFE\xFF", R R R}),
    [](const auto& info) { return std::string(info.param.name); });

#undef R

struct WidthCase {
  const char* name;
  std::string text;
  std::size_t width;
};

class DisplayWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidthTest, CountsTerminalColumns) {
  EXPECT_EQ(DisplayWidth(GetParam().text), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayWidthTest,
    ::testing::Values(WidthCase{"Empty", "", 0}, WidthCase{"Ascii", "pc-office", 9},
                      WidthCase{"Precomposed", "Z\xC3\xBCrich", 6},
                      WidthCase{"CombiningMark", "Zu\xCC\x88rich", 6},
                      WidthCase{"CjkIsWide", "\xE6\x9D\xB1\xE4\xBA\xAC", 4},
                      WidthCase{"HangulIsWide", "\xED\x95\x9C", 2},
                      WidthCase{"EmojiIsWide", "\xF0\x9F\x98\x80", 2},
                      WidthCase{"ReplacementIsNarrow", "\xEF\xBF\xBD", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
