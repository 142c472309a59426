#include "transcript/transcript.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const Transcript& t) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < t.Count(); ++i) lines.emplace_back(t.Line(i));
  return lines;
}

// The line rule applied to the whole text at once: split at every CR LF, and drop the
// last piece when it is empty.
std::vector<std::string> PlainSplit(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
    pieces.push_back(text.substr(start, pos - start));
  pieces.push_back(text.substr(start));
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

struct AddCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

class TranscriptAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(TranscriptAdd, GivesTheseLines) {
  Transcript t;
  t.Add("left over from an earlier check");
  t.Clear();
  for (const std::string& chunk : GetParam().chunks) t.Add(chunk);
  EXPECT_EQ(LinesOf(t), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptAdd,
    ::testing::Values(AddCase{"Empty", {}, {}},
                      AddCase{
                          "TwoChunksEndingInLineBreaks", {"A\r\n", "B\r\n"}, {"A", "", "B", ""}},
                      AddCase{"OneChunkOfTwoLines", {"P\r\nR\r\n"}, {"P", "R", ""}},
                      AddCase{"PromptStaysLastLine", {"C:\\work>"}, {"C:\\work>"}},
                      AddCase{"ChunksWithoutLineBreaks", {"ab", "cd"}, {"ab", "cd"}},
                      AddCase{"EmptyChunk", {""}, {""}},
                      AddCase{"LoneCrAndLfStayInTheLine", {"x\ry\nz"}, {"x\ry\nz"}},
                      AddCase{"CrAtChunkEndThenLfAtNextStart", {"a\r", "\nb"}, {"a\r", "\nb"}},
                      AddCase{"LineBreakSplitOverTwoChunks", {"a\r", "\n"}, {"a\r", "\n"}}),
    [](const auto& info) { return info.param.name; });

TEST(Transcript, TextFollowsTheAppendRule) {
  Transcript t;
  t.Add("C:\\work>");
  t.Add("ping 1.2.3.4\r\n");
  EXPECT_EQ(t.Text(), "C:\\work>\r\nping 1.2.3.4\r\n\r\n");
}

TEST(Transcript, RandomChunksAgreeWithAPlainSplit) {
  std::mt19937 random(20240611);
  const std::string alphabet = "ab\r\n>";
  for (int round = 0; round < 200; ++round) {
    Transcript t;
    std::string expected;  // the append rule, applied independently
    for (int add = 0; add < 20; ++add) {
      std::string chunk(random() % 9, ' ');
      for (char& c : chunk) c = alphabet[random() % alphabet.size()];
      t.Add(chunk);
      if (!expected.empty() && !expected.ends_with("\r\n")) expected += "\r\n";
      expected += chunk + "\r\n";
      ASSERT_EQ(t.Text(), expected);
      ASSERT_EQ(LinesOf(t), PlainSplit(expected)) << "round " << round << ", add " << add;
    }
  }
}

}  // namespace
