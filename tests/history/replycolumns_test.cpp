// What the chart of a host's round-trip times draws: kept checks and hours gathered into
// columns of time, blank where no check ran, and the scale and words beside them.
#include "history/replycolumns.h"
#include "historytest.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::minutes;

HistoryTime At(long long minute) { return HistoryTest::Minute(minute); }

/// A check at minute with its median (ms; none: no reply), each reply 1 ms off it.
KeptReplies Check(long long minute, std::optional<int> medianMs, int received = 4) {
  KeptReplies check{At(minute), At(minute), 1, 4, medianMs ? received : 0};
  if (medianMs) {
    check.medianUs = *medianMs * 1000;
    check.minimumUs = *medianMs * 1000 - 1000;
    check.maximumUs = *medianMs * 1000 + 1000;
  }
  return check;
}

/// The hour from minute on, of 12 checks, with its median (ms).
KeptReplies Hour(long long minute, int medianMs) {
  return {At(minute), At(minute + 60), 12, 48, 48, medianMs * 1000, medianMs * 1000 - 1000,
          medianMs * 1000 + 1000};
}

TimeStretch Checked(long long from, long long to) { return {At(from), At(to)}; }

/// The columns as the chart draws them: "." blank, "x" checked without a reply, else the
/// median in ms.
std::string Drawn(const std::vector<ReplyColumn>& columns) {
  std::string drawn;
  for (const ReplyColumn& column : columns) {
    if (!drawn.empty()) drawn += ' ';
    drawn += !column.checked   ? "."
             : column.medianUs ? std::to_string(*column.medianUs / 1000)
                               : "x";
  }
  return drawn;
}

std::vector<KeptReplies> EveryFiveMinutes(long long from, long long to) {
  std::vector<KeptReplies> kept;
  for (long long minute = from; minute < to; minute += 5) kept.push_back(Check(minute, minute / 5 % 3 + 1));
  return kept;
}

std::vector<KeptReplies> Joined(std::vector<KeptReplies> a, const std::vector<KeptReplies>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An hour in 12 columns of five minutes each, unless a case says otherwise.
TEST(ReplyColumns, GatherTheKeptFiguresIntoColumnsOfTimeAndLeaveUncheckedTimeBlank) {
  const struct {
    const char* label;
    std::vector<KeptReplies> kept;
    std::vector<TimeStretch> checked;
    std::string drawn;
    long long from = 0;
    long long to = 60;
    int columns = 12;
  } cases[] = {
      {"a check counts until the next one", EveryFiveMinutes(0, 60), {Checked(0, 60)},
       "1 2 3 1 2 3 1 2 3 1 2 3"},
      {"in any order", {Check(30, 4), Check(0, 1), Check(10, 2)}, {Checked(0, 40)},
       "1 1 2 2 2 2 4 4 . . . ."},
      {"checks ten minutes apart fill two columns each",
       {Check(0, 1), Check(10, 2), Check(20, 3), Check(30, 4), Check(40, 5), Check(50, 6)},
       {Checked(0, 60)},
       "1 1 2 2 3 3 4 4 5 5 6 6"},
      {"the checks stopped: a gap, the last check before it ends with its checked time",
       Joined(EveryFiveMinutes(0, 25), EveryFiveMinutes(40, 60)),
       {Checked(0, 21), Checked(40, 60)},
       "1 2 3 1 2 . . . 3 1 2 3"},
      {"a check without a reply has no median",
       {Check(0, 1), Check(5, std::nullopt), Check(10, 2)},
       {Checked(0, 15)},
       "1 x 2 . . . . . . . . ."},
      {"checked time in any order, touching and overlapping, is joined",
       EveryFiveMinutes(0, 60),
       {Checked(30, 60), Checked(0, 20), Checked(20, 25), Checked(10, 30)},
       "1 2 3 1 2 3 1 2 3 1 2 3"},
      {"a check outside the checked time counts at its moment alone",
       {Check(0, 1), Check(30, 7)},
       {Checked(0, 10)},
       "1 1 . . . . 7 . . . . ."},
      {"without checked time, every check at its moment", {Check(0, 1), Check(31, 7)}, {},
       "1 . . . . . 7 . . . . ."},
      {"a check before the span reaches into it, one at its end stays out",
       {Check(-3, 4), Check(5, 1), Check(60, 9)},
       {Checked(-10, 70)},
       "4 1 1 1 1 1 1 1 1 1 1 1"},
      {"hours count over their checked part, in half-hour columns",
       {Hour(0, 1), Hour(60, 2), Hour(120, 3)},
       {Checked(0, 90), Checked(150, 240)},
       "1 1 2 . . 3 . .",
       0,
       240,
       8},
      {"an hour outside the checked time counts over its hour",
       {Hour(0, 1), Hour(120, 3)},
       {Checked(0, 60)},
       "1 1 . . 3 3 . .",
       0,
       240,
       8},
      {"hours then the checks kept singly, as the history gives them",
       {Hour(0, 5), Check(60, 1), Check(90, 2)},
       {Checked(0, 120)},
       "5 5 1 2",
       0,
       120,
       4},
      {"more columns than minutes: a check fills every column until the next",
       {Check(0, 1), Check(1, 2)},
       {Checked(0, 2)},
       "1 1 1 1 2 2 2 2",
       0,
       2,
       8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Drawn(ReplyColumns(c.kept, c.checked, At(c.from), At(c.to), c.columns)), c.drawn)
        << c.label;
  }
  EXPECT_TRUE(ReplyColumns(EveryFiveMinutes(0, 60), {Checked(0, 60)}, At(0), At(60), 0).empty());
  EXPECT_EQ(Drawn(ReplyColumns(EveryFiveMinutes(0, 60), {Checked(0, 60)}, At(60), At(60), 3)),
            ". . .")
      << "an empty span";
}

// The chart finds the time under the pointer by the column's start: every column's start
// lies in that column, even where the columns are no whole number of milliseconds wide.
TEST(ReplyColumns, EachColumnStartsWithinItself) {
  for (const auto& [span, columns] : {std::pair{60 * 24 * 30LL, 917}, {60LL, 7}, {1LL, 1000}}) {
    const ColumnGrid grid(At(0), At(span), columns);
    for (int column = 0; column < columns; ++column) {
      ASSERT_EQ(grid.ColumnOf(grid.StartOf(column)), column) << span << " min, " << columns;
    }
    EXPECT_EQ(grid.ColumnOf(At(-5)), 0);
    EXPECT_EQ(grid.ColumnOf(At(span)), columns);
  }
}

TEST(ReplyColumns, AColumnOfManyChecksTakesTheirMedianTheirExtremesAndEveryRequest) {
  // Ten minutes of one-minute checks in one column: medians 1 to 8 ms, one without a reply
  // and one that lost half; and an hour of 12 checks that outweighs 3 checks beside it.
  std::vector<KeptReplies> kept;
  for (int minute = 0; minute < 8; ++minute) kept.push_back(Check(minute, minute + 1, minute == 3 ? 2 : 4));
  kept.push_back(Check(8, std::nullopt));
  const ReplyColumn column = ReplyColumns(kept, {Checked(0, 10)}, At(0), At(10), 1)[0];
  // Medians 1 2 3 4 5 6 7 8: the lower middle one, as SummarizeReplies takes it.
  EXPECT_EQ(column, (ReplyColumn{true, 36, 30, 4000, 0, 9000}));
  EXPECT_EQ(column.Loss(), LossStep::Some);

  const std::vector<KeptReplies> hourAndChecks = {Hour(0, 20), Check(60, 1), Check(61, 1),
                                                  Check(62, 1)};
  const ReplyColumn weighed =
      ReplyColumns(hourAndChecks, {Checked(0, 63)}, At(0), At(63), 1)[0];
  EXPECT_EQ(weighed.medianUs, 20000) << "12 checks of the hour against 3";
  EXPECT_EQ(weighed.sent, 48 + 3 * 4);
}

TEST(ReplyColumns, LossFallsIntoSteps) {
  const struct {
    long long sent;
    long long received;
    LossStep step;
  } cases[] = {
      {4, 4, LossStep::None}, {0, 0, LossStep::None},   {20, 19, LossStep::Some},
      {4, 3, LossStep::Some}, {4, 2, LossStep::Much},   {4, 1, LossStep::Much},
      {4, 0, LossStep::All},  {240, 1, LossStep::Much},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LossStepOf(c.sent, c.received), c.step) << c.received << " of " << c.sent;
  }
}

TEST(ReplyColumns, TheScaleHoldsAllButTheSlowestTwentiethInWholeSteps) {
  const auto slowest = [](std::vector<std::pair<int, int>> counts) {
    std::vector<ReplyColumn> columns;
    for (const auto& [count, slowestUs] : counts) {
      for (int n = 0; n < count; ++n)
        columns.push_back({true, 4, 4, slowestUs / 2, slowestUs / 4, slowestUs});
    }
    return columns;
  };
  const struct {
    const char* label;
    std::vector<ReplyColumn> columns;
    int mostSteps;
    ReplyScale scale;
  } cases[] = {
      {"nothing to show", {}, 4, {1000, 1000}},
      {"under a millisecond", slowest({{5, 600}}), 4, {1000, 1000}},
      {"23 ms in steps of 10", slowest({{5, 23000}}), 4, {30000, 10000}},
      {"7 ms in steps of 2", slowest({{5, 7000}}), 4, {8000, 2000}},
      {"7 ms on a taller chart", slowest({{5, 7000}}), 8, {7000, 1000}},
      {"one step only", slowest({{5, 130000}}), 1, {200000, 200000}},
      {"an outlier among 100 is cut off", slowest({{99, 10000}, {1, 4000000}}), 4, {10000, 5000}},
      {"among 10 it is not", slowest({{9, 10000}, {1, 4000000}}), 4, {4000000, 1000000}},
      {"a twentieth of 40 is cut off", slowest({{38, 10000}, {2, 300000}}), 4, {10000, 5000}},
      {"more than that is not", slowest({{37, 10000}, {3, 300000}}), 4, {300000, 100000}},
      {"a column with a median only", {{true, 4, 1, 45000, std::nullopt, std::nullopt}}, 4,
       {60000, 20000}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleOf(c.columns, c.mostSteps), c.scale) << c.label;
}

TEST(ReplyColumns, AColumnInWords) {
  const struct {
    ReplyColumn column;
    const char* text;
  } cases[] = {
      {{}, "not checked"},
      {{true, 4, 3, 12000, 9000, 31000}, "median 12 ms (9-31 ms), 3 of 4 replies"},
      {{true, 4, 0}, "0 of 4 replies"},
      {{true, 1, 1, kUnderOneMsUs, kUnderOneMsUs, kUnderOneMsUs}, "median <1 ms, 1 of 1 reply"},
      {{true, 8, 8, 1000, kUnderOneMsUs, 2400}, "median 1 ms (<1-2 ms), 8 of 8 replies"},
      {{true, 4, 4, 12000, 11800, 12400}, "median 12 ms, 4 of 4 replies"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyColumnText(c.column), c.text);
}

}  // namespace
