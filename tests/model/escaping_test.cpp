#include "model/escaping.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
  const char* name;
  std::string (*escape)(std::string_view);
  std::string input;
  std::string expected;
};

class EscapingTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapingTest, GivesExpectedText) {
  EXPECT_EQ(GetParam().escape(GetParam().input), GetParam().expected);
}

#define R "\xEF\xBF\xBD"  // U+FFFD

INSTANTIATE_TEST_SUITE_P(
    Json, EscapingTest,
    ::testing::Values(
        EscapeCase{"Plain", JsonString, "router", "\"router\""},
        EscapeCase{"QuoteAndBackslash", JsonString, "a\"b\\c", "\"a\\\"b\\\\c\""},
        EscapeCase{"ShortEscapes", JsonString, "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        EscapeCase{"OtherControls", JsonString, std::string("\0\x1b\x1f", 3),
                   "\"\\u0000\\u001b\\u001f\""},
        EscapeCase{"DelAndNonAsciiStay", JsonString, "\x7f\xC3\xA9", "\"\x7f\xC3\xA9\""},
        EscapeCase{"InvalidUtf8", JsonString, "a\xFF", "\"a" R "\""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Csv, EscapingTest,
    ::testing::Values(
        EscapeCase{"Plain", CsvField, "Internet router", "Internet router"},
        EscapeCase{"Empty", CsvField, "", ""},
        EscapeCase{"Comma", CsvField, "Acme, Inc.", "\"Acme, Inc.\""},
        EscapeCase{"Quote", CsvField, "pc \"office\"", "\"pc \"\"office\"\"\""},
        EscapeCase{"LineBreaks", CsvField, "a\r\nb", "\"a\r\nb\""},
        EscapeCase{"LoneCr", CsvField, "a\rb", "\"a\rb\""},
        EscapeCase{"SpacesAndTabStay", CsvField, " a\tb ", " a\tb "},
        EscapeCase{"InvalidUtf8", CsvField, "\xC0,", "\"" R ",\""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Prometheus, EscapingTest,
    ::testing::Values(
        EscapeCase{"Plain", PrometheusLabelValue, "router", "router"},
        EscapeCase{"Escaped", PrometheusLabelValue, "a\\b\"c\nd", "a\\\\b\\\"c\\nd"},
        EscapeCase{"CrAndTabStay", PrometheusLabelValue, "a\rb\tc", "a\rb\tc"},
        EscapeCase{"InvalidUtf8", PrometheusLabelValue, "\xED\xA0\x80", R R R}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Terminal, EscapingTest,
    ::testing::Values(
        EscapeCase{"Plain", TerminalText, "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        EscapeCase{"EscapeSequence", TerminalText, "\x1b[2Jx", R "[2Jx"},
        EscapeCase{"TabAndLineBreaks", TerminalText, "a\tb\r\n", "a" R "b" R R},
        EscapeCase{"Del", TerminalText, "\x7f", R},
        EscapeCase{"C1Control", TerminalText, "\xC2\x9B" "31m", R "31m"},
        EscapeCase{"InvalidUtf8", TerminalText, "\x9B", R}),
    [](const auto& info) { return std::string(info.param.name); });

#undef R

}  // namespace
