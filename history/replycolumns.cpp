#include "history/replycolumns.h"

#include "evaluation/pingreplies.h"
#include "history/replykeeping.h"
#include "history/uptime.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;

/// Where one kept entry counts: [begin, end), or its moment alone when begin == end.
struct Piece {
  HistoryTime begin;
  HistoryTime end;
  std::size_t entry;
};

/// Where each entry of kept (sorted by begin) counts within the checked time (joined).
std::vector<Piece> PiecesOf(const std::vector<KeptReplies>& kept,
                            const std::vector<TimeStretch>& checked) {
  std::vector<Piece> pieces;
  pieces.reserve(kept.size());
  const auto firstEndingAfter = [&](HistoryTime time) {
    return std::upper_bound(checked.begin(), checked.end(), time,
                            [](HistoryTime t, const TimeStretch& s) { return t < s.end; });
  };
  for (std::size_t n = 0; n < kept.size(); ++n) {
    const KeptReplies& entry = kept[n];
    if (entry.end > entry.begin) {  // an hour: its checked part
      const std::size_t before = pieces.size();
      for (auto s = firstEndingAfter(entry.begin); s != checked.end() && s->begin < entry.end; ++s)
        pieces.push_back({std::max(s->begin, entry.begin), std::min(s->end, entry.end), n});
      if (pieces.size() == before) pieces.push_back({entry.begin, entry.end, n});
      continue;
    }
    // A check: until the next figures or the end of its checked time.
    const auto holder = firstEndingAfter(entry.begin);
    if (holder == checked.end() || holder->begin > entry.begin) {
      pieces.push_back({entry.begin, entry.begin, n});
      continue;
    }
    HistoryTime end = holder->end;
    for (std::size_t next = n + 1; next < kept.size(); ++next) {
      if (kept[next].begin > entry.begin) {
        end = std::min(end, kept[next].begin);
        break;
      }
    }
    pieces.push_back({entry.begin, end, n});
  }
  return pieces;
}

}  // namespace

ColumnGrid::ColumnGrid(HistoryTime from, HistoryTime to, int columns)
    : from_(from),
      span_(std::max<long long>(1, std::chrono::floor<milliseconds>(to - from).count())),
      columns_(std::max(0, columns)) {}

long long ColumnGrid::Offset(HistoryTime time) const {
  return std::clamp<long long>(std::chrono::floor<milliseconds>(time - from_).count(), 0, span_);
}

int ColumnGrid::ColumnOf(HistoryTime time) const {
  return static_cast<int>(Offset(time) * columns_ / span_);
}

int ColumnGrid::ColumnsBefore(HistoryTime time) const {
  return static_cast<int>((Offset(time) * columns_ + span_ - 1) / span_);
}

HistoryTime ColumnGrid::StartOf(int column) const {
  const long long offset = (static_cast<long long>(column) * span_ + columns_ - 1) / std::max(1, columns_);
  return from_ + milliseconds(offset);
}

LossStep LossStepOf(long long sent, long long received) {
  if (sent <= 0 || received >= sent) return LossStep::None;
  if (received <= 0) return LossStep::All;
  return 2 * (sent - received) >= sent ? LossStep::Much : LossStep::Some;
}

std::vector<ReplyColumn> ReplyColumns(const std::vector<KeptReplies>& given,
                                      std::vector<TimeStretch> checked, HistoryTime from,
                                      HistoryTime to, int columns) {
  std::vector<ReplyColumn> result(static_cast<std::size_t>(std::max(0, columns)));
  if (columns <= 0 || to <= from) return result;
  // Oldest first; the history gives its hours before its checks, which are later.
  const auto byBegin = [](const KeptReplies& a, const KeptReplies& b) { return a.begin < b.begin; };
  std::vector<KeptReplies> sorted;
  if (!std::is_sorted(given.begin(), given.end(), byBegin)) {
    sorted = given;
    std::stable_sort(sorted.begin(), sorted.end(), byBegin);
  }
  const std::vector<KeptReplies>& kept = sorted.empty() ? given : sorted;
  const std::vector<TimeStretch> joined = JoinedStretches(std::move(checked));
  const ColumnGrid grid(from, to, columns);

  // Each column's entries, in order, each once.
  std::vector<std::vector<std::size_t>> entriesOf(result.size());
  for (const Piece& piece : PiecesOf(kept, joined)) {
    int first = 0;
    int last = 0;  // past the last column
    if (piece.begin == piece.end) {
      if (piece.begin < from || piece.begin >= to) continue;
      first = std::min(columns - 1, grid.ColumnOf(piece.begin));
      last = first + 1;
    } else {
      if (piece.end <= from || piece.begin >= to) continue;
      first = grid.ColumnOf(piece.begin);
      last = std::max(first + 1, grid.ColumnsBefore(piece.end));
    }
    for (int column = first; column < last; ++column) {
      std::vector<std::size_t>& entries = entriesOf[static_cast<std::size_t>(column)];
      if (entries.empty() || entries.back() != piece.entry) entries.push_back(piece.entry);
    }
  }

  std::size_t most = 0;
  for (const std::vector<std::size_t>& entries : entriesOf) most = std::max(most, entries.size());
  std::vector<KeptReplies> within;
  within.reserve(most);
  for (std::size_t column = 0; column < result.size(); ++column) {
    if (entriesOf[column].empty()) continue;
    within.clear();
    for (const std::size_t entry : entriesOf[column]) within.push_back(kept[entry]);
    const RepliesOver over = SummarizeReplies(within);
    ReplyColumn& figures = result[column];
    figures.checked = true;
    figures.sent = over.sent;
    figures.received = over.received;
    figures.medianUs = over.medianUs;
    for (const KeptReplies& entry : within) {
      if (entry.minimumUs && (!figures.minimumUs || *entry.minimumUs < *figures.minimumUs))
        figures.minimumUs = entry.minimumUs;
      if (entry.maximumUs && (!figures.maximumUs || *entry.maximumUs > *figures.maximumUs))
        figures.maximumUs = entry.maximumUs;
    }
  }
  return result;
}

ReplyScale ScaleOf(const std::vector<ReplyColumn>& columns, int mostSteps) {
  constexpr long long kMillisecond = 1000;
  std::vector<std::int32_t> slowest;
  for (const ReplyColumn& column : columns) {
    if (column.maximumUs) {
      slowest.push_back(*column.maximumUs);
    } else if (column.medianUs) {
      slowest.push_back(*column.medianUs);
    }
  }
  long long high = kMillisecond;
  if (!slowest.empty()) {
    // All but the slowest twentieth.
    const auto kept = slowest.begin() + static_cast<std::ptrdiff_t>(slowest.size() - 1 -
                                                                   slowest.size() / 20);
    std::nth_element(slowest.begin(), kept, slowest.end());
    high = std::max<long long>(high, *kept);
  }
  const long long steps = std::max(1, mostSteps);
  const auto stepsOf = [&](long long step) { return (high + step - 1) / step; };
  // The smallest of 1, 2, 5, 10, 20, 50, ... ms that needs no more steps.
  const long long step = [&] {
    for (long long power = kMillisecond;; power *= 10) {
      for (const long long factor : {1, 2, 5}) {
        if (stepsOf(power * factor) <= steps) return power * factor;
      }
    }
  }();
  const long long top = stepsOf(step) * step;
  return {static_cast<std::int32_t>(top), static_cast<std::int32_t>(step)};
}

std::string ReplyColumnText(const ReplyColumn& column) {
  if (!column.checked) return "not checked";
  const std::string counts = RepliesCountText(column.received, column.sent);
  if (!column.medianUs) return counts;
  std::string text = "median " + MillisecondsText(*column.medianUs) + " ms";
  if (column.minimumUs && column.maximumUs) {
    const std::string fastest = MillisecondsText(*column.minimumUs);
    const std::string slowest = MillisecondsText(*column.maximumUs);
    if (fastest != slowest) text += " (" + fastest + "-" + slowest + " ms)";
  }
  return text + ", " + counts;
}
