#pragma once

#include "history/historyrecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a chart of one host's round-trip times draws, from the replies the history keeps
// (history/replykeeping): the span cut into columns of equal time, one per pixel, each
// with the figures of the kept checks and hours that reach into it.

/// How much of the requests were lost, in the steps the chart colours: none, some (under
/// half), much (half or more, as a host that loses this much in every check turns unsteady
/// by default; not all), all.
enum class LossStep { None, Some, Much, All };

/// The step of received out of sent; None when nothing was sent.
LossStep LossStepOf(long long sent, long long received);

/// The figures of one column. A column that no kept figures reach into is not checked
/// and stays blank; one whose checks had no reply has no times, only its loss.
struct ReplyColumn {
  bool checked = false;
  long long sent = 0;
  long long received = 0;
  /// The median of the medians kept, each weighted by its checks (SummarizeReplies).
  std::optional<std::int32_t> medianUs{};
  std::optional<std::int32_t> minimumUs{};  ///< the fastest reply
  std::optional<std::int32_t> maximumUs{};  ///< the slowest reply

  LossStep Loss() const { return LossStepOf(sent, received); }
  bool operator==(const ReplyColumn&) const = default;
};

/// The span [from, to) cut into columns of equal time, counted in whole milliseconds as the
/// history keeps its times, so that a time's column is exact.
class ColumnGrid {
public:
  ColumnGrid(HistoryTime from, HistoryTime to, int columns);
  /// The column that holds time; a time before the span in the first, one at its end or
  /// after it in `columns` (past the last).
  int ColumnOf(HistoryTime time) const;
  /// How many columns begin before time.
  int ColumnsBefore(HistoryTime time) const;
  /// Where column begins.
  HistoryTime StartOf(int column) const;

private:
  long long Offset(HistoryTime time) const;

  HistoryTime from_;
  long long span_;  ///< in milliseconds, at least one
  int columns_;
};

/// Cuts [from, to) into `columns` columns and gathers kept's figures into them. A kept
/// check counts from its start until the next kept figures start or the checked time that
/// holds it ends, whichever comes first; a kept hour counts over the checked time within
/// it. checked (any order, may touch or overlap) is the time the host was checked; kept
/// figures outside it count at their own time only (a check at its moment, an hour over
/// its hour), so that nothing is drawn across time without checks.
std::vector<ReplyColumn> ReplyColumns(const std::vector<KeptReplies>& kept,
                                      std::vector<TimeStretch> checked, HistoryTime from,
                                      HistoryTime to, int columns);

/// The y axis of a chart of columns: from 0 to topUs in steps of stepUs, both whole
/// milliseconds of 1, 2 or 5 times a power of ten, at most mostSteps steps.
struct ReplyScale {
  std::int32_t topUs = 0;
  std::int32_t stepUs = 0;
  bool operator==(const ReplyScale&) const = default;
};

/// A scale that holds the slowest replies of all but the slowest twentieth of the columns
/// (an outlier is cut off at the top rather than flattening the rest); at least a
/// millisecond.
ReplyScale ScaleOf(const std::vector<ReplyColumn>& columns, int mostSteps);

/// A column's figures in words: "median 12 ms (9-31 ms), 3 of 4 replies"; "0 of 4 replies"
/// when none came back; "not checked".
std::string ReplyColumnText(const ReplyColumn& column);
