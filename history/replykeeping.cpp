#include "history/replykeeping.h"

#include "history/sqlitedatabase.h"

#include <algorithm>
#include <map>

namespace {

using std::chrono::duration_cast;
using std::chrono::hours;
using std::chrono::milliseconds;

std::int64_t Millis(HistoryTime time) {
  return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

HistoryTime TimeOfMillis(std::int64_t millis) {
  return HistoryTime(duration_cast<HistoryTime::duration>(milliseconds(millis)));
}

HistoryTime TimeOfHour(std::int64_t hour) {
  return HistoryTime(duration_cast<HistoryTime::duration>(hours(hour)));
}

std::int64_t HourOf(std::int64_t millis) {
  constexpr std::int64_t kHour = 3600 * 1000;
  return millis >= 0 ? millis / kHour : (millis - kHour + 1) / kHour;
}

std::optional<std::int32_t> Microseconds(const std::optional<std::int64_t>& value) {
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

/// An hour's figures as they are gathered from its checks.
struct Hour {
  std::int64_t checks = 0;
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::vector<std::int32_t> medians;
  std::optional<std::int32_t> minimum;
  std::optional<std::int32_t> maximum;
};

}  // namespace

void KeepCheckReplies(SqliteDatabase& database, std::int64_t host, HistoryTime at,
                      const PingReplies& replies) {
  const std::optional<RoundTrip> trip = RoundTripOf(replies.timesUs);
  const auto figure = [&](std::int32_t RoundTrip::*member) -> std::optional<std::int64_t> {
    if (!trip) return std::nullopt;
    return (*trip).*member;
  };
  database
      .Prepared("INSERT OR REPLACE INTO replies(host, at, sent, received, median, minimum, "
                "maximum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(host, Millis(at), replies.sent, replies.Received(), figure(&RoundTrip::median),
            figure(&RoundTrip::minimum), figure(&RoundTrip::maximum))
      .Run();
}

bool FoldOldReplies(SqliteDatabase& database, std::int64_t network, HistoryTime now) {
  const std::int64_t folded =
      database.QueryInteger("SELECT folded FROM networks WHERE id = ?1", network);
  const std::int64_t nowMillis = Millis(now);
  if (nowMillis >= folded && nowMillis < folded + 3600 * 1000) return false;
  const std::int64_t cutoffHour = HourOf(Millis(now - kRepliesKeptSingly));
  const std::int64_t cutoff = cutoffHour * 3600 * 1000;
  std::map<std::pair<std::int64_t, std::int64_t>, Hour> hoursOf;  // by host and hour
  SqliteStatement& rows = database.Prepared(
      "SELECT host, at, sent, received, median, minimum, maximum FROM replies "
      "WHERE host IN (SELECT id FROM hosts WHERE network = ?1) AND at < ?2");
  rows.Bind(network, cutoff);
  while (rows.Step()) {
    Hour& hour = hoursOf[{rows.Integer(0), HourOf(rows.Integer(1))}];
    ++hour.checks;
    hour.sent += rows.Integer(2);
    hour.received += rows.Integer(3);
    if (const auto median = Microseconds(rows.OptionalInteger(4))) {
      hour.medians.push_back(*median);
      const std::int32_t minimum = *Microseconds(rows.OptionalInteger(5));
      const std::int32_t maximum = *Microseconds(rows.OptionalInteger(6));
      hour.minimum = std::min(hour.minimum.value_or(minimum), minimum);
      hour.maximum = std::max(hour.maximum.value_or(maximum), maximum);
    }
  }
  for (auto& [key, hour] : hoursOf) {
    // An hour folded before (a clock set back) takes the new checks in.
    SqliteStatement& before = database.Prepared(
        "SELECT checks, sent, received, median, minimum, maximum FROM replies_hourly "
        "WHERE host = ?1 AND hour = ?2");
    before.Bind(key.first, key.second);
    std::optional<std::int32_t> earlierMedian;
    std::int64_t earlierChecks = 0;
    if (before.Step()) {
      earlierChecks = before.Integer(0);
      hour.checks += earlierChecks;
      hour.sent += before.Integer(1);
      hour.received += before.Integer(2);
      earlierMedian = Microseconds(before.OptionalInteger(3));
      if (const auto minimum = Microseconds(before.OptionalInteger(4)))
        hour.minimum = std::min(hour.minimum.value_or(*minimum), *minimum);
      if (const auto maximum = Microseconds(before.OptionalInteger(5)))
        hour.maximum = std::max(hour.maximum.value_or(*maximum), *maximum);
      before.Reset();
    }
    std::optional<std::int32_t> median;
    if (!hour.medians.empty()) {
      std::nth_element(hour.medians.begin(),
                       hour.medians.begin() + (hour.medians.size() - 1) / 2, hour.medians.end());
      median = hour.medians[(hour.medians.size() - 1) / 2];
    }
    // Of an hour folded twice, the median of the larger part stands.
    if (earlierMedian && (!median || earlierChecks >= static_cast<std::int64_t>(hour.medians.size())))
      median = earlierMedian;
    database
        .Prepared("INSERT OR REPLACE INTO replies_hourly(host, hour, checks, sent, received, "
                  "median, minimum, maximum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .Bind(key.first, key.second, hour.checks, hour.sent, hour.received, median, hour.minimum,
              hour.maximum)
        .Run();
  }
  database
      .Prepared("DELETE FROM replies WHERE host IN (SELECT id FROM hosts WHERE network = ?1) "
                "AND at < ?2")
      .Bind(network, cutoff)
      .Run();
  database.Prepared("UPDATE networks SET folded = ?2 WHERE id = ?1").Bind(network, nowMillis).Run();
  return true;
}

void PruneReplies(SqliteDatabase& database, std::int64_t network, std::int64_t cutoff) {
  database
      .Prepared("DELETE FROM replies WHERE host IN (SELECT id FROM hosts WHERE network = ?1) "
                "AND at < ?2")
      .Bind(network, cutoff)
      .Run();
  database
      .Prepared("DELETE FROM replies_hourly WHERE host IN (SELECT id FROM hosts WHERE "
                "network = ?1) AND hour < ?2")
      .Bind(network, HourOf(cutoff))
      .Run();
}

std::vector<KeptReplies> ReadKeptReplies(const SqliteDatabase& database,
                                         const std::string& network, const std::string& address,
                                         HistoryTime from, HistoryTime to) {
  const std::optional<std::int64_t> host = database.QueryOptionalInteger(
      "SELECT id FROM hosts WHERE address = ?2 AND network = "
      "(SELECT id FROM networks WHERE file = ?1)",
      network, address);
  if (!host) return {};
  std::vector<KeptReplies> kept =
      database
          .Prepared("SELECT hour, checks, sent, received, median, minimum, maximum "
                    "FROM replies_hourly WHERE host = ?1 AND hour >= ?2 AND hour <= ?3 "
                    "ORDER BY hour")
          .Bind(*host, HourOf(Millis(from)), HourOf(Millis(to)))
          .Rows([](const SqliteStatement& row) {
            const HistoryTime begin = TimeOfHour(row.Integer(0));
            return KeptReplies{begin,
                               begin + hours(1),
                               static_cast<int>(row.Integer(1)),
                               static_cast<int>(row.Integer(2)),
                               static_cast<int>(row.Integer(3)),
                               Microseconds(row.OptionalInteger(4)),
                               Microseconds(row.OptionalInteger(5)),
                               Microseconds(row.OptionalInteger(6))};
          });
  const std::vector<KeptReplies> checks =
      database
          .Prepared("SELECT at, sent, received, median, minimum, maximum FROM replies "
                    "WHERE host = ?1 AND at >= ?2 AND at <= ?3 ORDER BY at")
          .Bind(*host, Millis(from), Millis(to))
          .Rows([](const SqliteStatement& row) {
            const HistoryTime at = TimeOfMillis(row.Integer(0));
            return KeptReplies{at,
                               at,
                               1,
                               static_cast<int>(row.Integer(1)),
                               static_cast<int>(row.Integer(2)),
                               Microseconds(row.OptionalInteger(3)),
                               Microseconds(row.OptionalInteger(4)),
                               Microseconds(row.OptionalInteger(5))};
          });
  kept.insert(kept.end(), checks.begin(), checks.end());
  return kept;
}

RepliesOver SummarizeReplies(const std::vector<KeptReplies>& kept) {
  RepliesOver over;
  std::vector<std::pair<std::int32_t, long long>> medians;  // median, its weight
  long long weight = 0;
  for (const KeptReplies& entry : kept) {
    over.sent += entry.sent;
    over.received += entry.received;
    if (!entry.medianUs) continue;
    medians.emplace_back(*entry.medianUs, entry.checks);
    weight += entry.checks;
  }
  std::sort(medians.begin(), medians.end());
  long long below = 0;
  for (const auto& [median, checks] : medians) {
    below += checks;
    if (2 * below >= weight) {
      over.medianUs = median;
      break;
    }
  }
  return over;
}
