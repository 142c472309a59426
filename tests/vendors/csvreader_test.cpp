#include "vendors/csvreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

Records ReadAll(const std::string& text) {
  CsvReader reader(text);
  Records records;
  std::vector<std::string> fields;
  while (reader.Next(fields)) {
    records.push_back(fields);
  }
  return records;
}

struct Case {
  const char* what;
  std::string text;
  Records expected;
};

TEST(CsvReader, SplitsRecordsAndFields) {
  const Case cases[] = {
      {"nothing", "", {}},
      {"one record", "a,b,c", {{"a", "b", "c"}}},
      {"CR LF, LF and lone CR end records", "a,b\r\nc\nd\re\r\n",
       {{"a", "b"}, {"c"}, {"d"}, {"e"}}},
      {"empty fields and lines", "a,,\r\n\r\n,", {{"a", "", ""}, {""}, {"", ""}}},
      {"comma in quotes", "\"x, y\",z", {{"x, y", "z"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"", {{"say \"hi\"", "\""}}},
      {"empty quoted field", "\"\",a", {{"", "a"}}},
      {"line breaks in quotes", "\"two\nlines\",\"and\r\nmore\"\r\nnext",
       {{"two\nlines", "and\r\nmore"}, {"next"}}},
      {"quote inside an unquoted field", "ab\"c\",d", {{"ab\"c\"", "d"}}},
      {"text after a closing quote", "\"ab\"cd,e", {{"abcd", "e"}}},
      {"blank before a quote", "a, \"b\",c", {{"a", " \"b\"", "c"}}},
      {"UTF-8 passes unchanged", "\xd0\x9e\xd0\x9e\xd0\x9e,\"\xc3\xa9\"",
       {{"\xd0\x9e\xd0\x9e\xd0\x9e", "\xc3\xa9"}}},
      // A quote that never closes costs its own line only.
      {"stray quote up to the end", "a,\"open\nb,c\r\nd", {{}, {"b", "c"}, {"d"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.text), c.expected) << c.what;
  }
}

/// A quoted field may hold up to kMaxRecordLines lines; one more line, and the quote
/// is taken for a stray one even though a quote closes it further on.
TEST(CsvReader, TakesAQuoteOpenForTooManyLinesForAStrayOne) {
  const auto quotedLines = [](int lines) {
    std::string text = "a,\"1";
    for (int line = 2; line <= lines; ++line) text += "\r\n" + std::to_string(line);
    return text + "\",end\r\nnext";
  };

  const int most = CsvReader::kMaxRecordLines;
  const Records longest = ReadAll(quotedLines(most));
  ASSERT_EQ(longest.size(), 2u);
  EXPECT_EQ(longest[0].size(), 3u);
  EXPECT_EQ(longest[1], std::vector<std::string>{"next"});

  const Records tooLong = ReadAll(quotedLines(most + 1));
  ASSERT_EQ(tooLong.size(), static_cast<std::size_t>(most + 2));
  EXPECT_TRUE(tooLong[0].empty());
  EXPECT_EQ(tooLong[1], std::vector<std::string>{"2"});
  EXPECT_EQ(tooLong[most], (std::vector<std::string>{std::to_string(most + 1) + "\"", "end"}));
  EXPECT_EQ(tooLong[most + 1], std::vector<std::string>{"next"});
}

TEST(CsvReader, SkippingTheRestOfARecordReadsItsLaterLinesAgain) {
  CsvReader reader("a,\"b\nc\",d\r\ne");
  std::vector<std::string> fields;
  ASSERT_TRUE(reader.Next(fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b\nc", "d"}));
  reader.SkipRestOfRecord();
  ASSERT_TRUE(reader.Next(fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"c\"", "d"}));
  ASSERT_TRUE(reader.Next(fields));
  EXPECT_EQ(fields, std::vector<std::string>{"e"});
  EXPECT_FALSE(reader.Next(fields));
}

}  // namespace
