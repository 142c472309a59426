#include "history/replykeeping.h"

#include "history/sqlitedatabase.h"

#include <algorithm>
#include <map>

// Each check's figures of all a network's hosts are one row (network, at), so that a check
// writes one row whatever its number of hosts; each host's hours are one row per day
// (host, day). Both hold their figures as unsigned LEB128 numbers in a blob:
//
// a check:  per host, by ascending id: id less the previous one (0 before the first), sent,
//           received * 2 + 1 when times came back (else + 0), then median,
//           median - fastest, slowest - median;
// a day:    per hour, in order: hour of the day * 8 + which times follow (1 median,
//           2 fastest, 4 slowest), checks, sent, received, then the times that follow.

namespace {

using std::chrono::duration_cast;
using std::chrono::hours;
using std::chrono::milliseconds;

constexpr std::int64_t kHourMillis = 3600 * 1000;

std::int64_t Millis(HistoryTime time) {
  return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

HistoryTime TimeOfMillis(std::int64_t millis) {
  return HistoryTime(duration_cast<HistoryTime::duration>(milliseconds(millis)));
}

HistoryTime TimeOfHour(std::int64_t hour) {
  return HistoryTime(duration_cast<HistoryTime::duration>(hours(hour)));
}

/// value / divisor rounded down, also below zero.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
  return value >= 0 ? value / divisor : (value - divisor + 1) / divisor;
}

std::int64_t HourOf(std::int64_t millis) { return FloorDivide(millis, kHourMillis); }
std::int64_t DayOfHour(std::int64_t hour) { return FloorDivide(hour, 24); }

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& bytes, std::uint64_t value) {
  while (value >= 0x80) {
    bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes.push_back(static_cast<std::uint8_t>(value));
}

/// Reads the numbers of a blob in turn; a blob cut short reads as zeros to its end.
class Reader {
public:
  explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return next_ >= bytes_.size(); }
  std::uint64_t Next() {
    std::uint64_t value = 0;
    for (int shift = 0; next_ < bytes_.size() && shift < 64; shift += 7) {
      const std::uint8_t byte = bytes_[next_++];
      value |= std::uint64_t{byte & 0x7fu} << shift;
      if (!(byte & 0x80)) break;
    }
    return value;
  }
  std::int32_t Time() { return static_cast<std::int32_t>(Next()); }
  int Count() { return static_cast<int>(Next()); }

private:
  const Bytes& bytes_;
  std::size_t next_ = 0;
};

/// One host's figures in one check, or in one hour of checks.
struct Figures {
  int checks = 1;
  int sent = 0;
  int received = 0;
  std::optional<std::int32_t> median{};
  std::optional<std::int32_t> minimum{};
  std::optional<std::int32_t> maximum{};

  KeptReplies Kept(HistoryTime begin, HistoryTime end) const {
    return {begin, end, checks, sent, received, median, minimum, maximum};
  }
};

Bytes EncodeCheck(const std::map<std::int64_t, Figures>& hosts) {
  Bytes bytes;
  bytes.reserve(hosts.size() * 8);
  std::int64_t previous = 0;
  for (const auto& [host, figures] : hosts) {
    Put(bytes, static_cast<std::uint64_t>(host - previous));
    previous = host;
    Put(bytes, static_cast<std::uint64_t>(figures.sent));
    Put(bytes, static_cast<std::uint64_t>(figures.received) * 2 + (figures.median ? 1 : 0));
    if (figures.median) {
      Put(bytes, static_cast<std::uint64_t>(*figures.median));
      Put(bytes, static_cast<std::uint64_t>(*figures.median - *figures.minimum));
      Put(bytes, static_cast<std::uint64_t>(*figures.maximum - *figures.median));
    }
  }
  return bytes;
}

/// A check's hosts and their figures, by ascending id.
std::vector<std::pair<std::int64_t, Figures>> DecodeCheck(const Bytes& bytes) {
  std::vector<std::pair<std::int64_t, Figures>> hosts;
  Reader reader(bytes);
  std::int64_t host = 0;
  while (!reader.AtEnd()) {
    host += static_cast<std::int64_t>(reader.Next());
    Figures& figures = hosts.emplace_back(host, Figures{}).second;
    figures.sent = reader.Count();
    const std::uint64_t received = reader.Next();
    figures.received = static_cast<int>(received / 2);
    if (received % 2) {
      const std::int32_t median = reader.Time();
      figures.median = median;
      figures.minimum = median - reader.Time();
      figures.maximum = median + reader.Time();
    }
  }
  return hosts;
}

Bytes EncodeDay(const std::map<int, Figures>& hoursOfDay) {
  Bytes bytes;
  for (const auto& [hour, figures] : hoursOfDay) {
    Put(bytes, static_cast<std::uint64_t>(hour) * 8 + (figures.median ? 1 : 0) +
                   (figures.minimum ? 2 : 0) + (figures.maximum ? 4 : 0));
    Put(bytes, static_cast<std::uint64_t>(figures.checks));
    Put(bytes, static_cast<std::uint64_t>(figures.sent));
    Put(bytes, static_cast<std::uint64_t>(figures.received));
    for (const auto& time : {figures.median, figures.minimum, figures.maximum}) {
      if (time) Put(bytes, static_cast<std::uint64_t>(*time));
    }
  }
  return bytes;
}

std::map<int, Figures> DecodeDay(const Bytes& bytes) {
  std::map<int, Figures> hoursOfDay;
  Reader reader(bytes);
  while (!reader.AtEnd()) {
    const std::uint64_t head = reader.Next();
    Figures& figures = hoursOfDay[static_cast<int>(head / 8)];
    figures.checks = reader.Count();
    figures.sent = reader.Count();
    figures.received = reader.Count();
    if (head & 1) figures.median = reader.Time();
    if (head & 2) figures.minimum = reader.Time();
    if (head & 4) figures.maximum = reader.Time();
  }
  return hoursOfDay;
}

std::map<int, Figures> ReadDay(SqliteDatabase& database, std::int64_t host, std::int64_t day) {
  SqliteStatement& row =
      database.Prepared("SELECT figures FROM replies_hourly WHERE host = ?1 AND day = ?2");
  row.Bind(host, day);
  if (!row.Step()) return {};
  std::map<int, Figures> hoursOfDay = DecodeDay(row.Blob(0));
  row.Reset();
  return hoursOfDay;
}

/// Writes a host's day, or removes it when it holds no hour.
void WriteDay(SqliteDatabase& database, std::int64_t host, std::int64_t day,
              const std::map<int, Figures>& hoursOfDay) {
  if (hoursOfDay.empty()) {
    database.Prepared("DELETE FROM replies_hourly WHERE host = ?1 AND day = ?2")
        .Bind(host, day)
        .Run();
    return;
  }
  const Bytes figures = EncodeDay(hoursOfDay);
  database
      .Prepared("INSERT OR REPLACE INTO replies_hourly(host, day, figures) VALUES (?1, ?2, ?3)")
      .Bind(host, day, figures)
      .Run();
}

/// An hour's figures as they are gathered from its checks.
struct Hour {
  int checks = 0;
  int sent = 0;
  int received = 0;
  std::vector<std::int32_t> medians;
  std::optional<std::int32_t> minimum{};
  std::optional<std::int32_t> maximum{};
};

std::optional<std::int32_t> Lower(std::optional<std::int32_t> a, std::optional<std::int32_t> b) {
  if (!a || !b) return a ? a : b;
  return std::min(*a, *b);
}

std::optional<std::int32_t> Higher(std::optional<std::int32_t> a, std::optional<std::int32_t> b) {
  if (!a || !b) return a ? a : b;
  return std::max(*a, *b);
}

/// The hour's figures, taking in those it was folded into before (a clock set back).
Figures FoldHour(Hour& hour, const std::optional<Figures>& before) {
  Figures figures{hour.checks, hour.sent, hour.received, std::nullopt, hour.minimum,
                  hour.maximum};
  if (!hour.medians.empty()) {
    std::nth_element(hour.medians.begin(), hour.medians.begin() + (hour.medians.size() - 1) / 2,
                     hour.medians.end());
    figures.median = hour.medians[(hour.medians.size() - 1) / 2];
  }
  if (!before) return figures;
  figures.checks += before->checks;
  figures.sent += before->sent;
  figures.received += before->received;
  figures.minimum = Lower(figures.minimum, before->minimum);
  figures.maximum = Higher(figures.maximum, before->maximum);
  // Of an hour folded twice, the median of the larger part stands.
  if (before->median &&
      (!figures.median || before->checks >= static_cast<int>(hour.medians.size())))
    figures.median = before->median;
  return figures;
}

/// The replies kept of network's hosts (of host alone when given) that reach into
/// [from, to], by host, oldest first: the hours first, then the single checks.
std::map<std::int64_t, std::vector<KeptReplies>> ReadKept(const SqliteDatabase& database,
                                                          std::int64_t network,
                                                          std::optional<std::int64_t> host,
                                                          HistoryTime from, HistoryTime to) {
  std::map<std::int64_t, std::vector<KeptReplies>> kept;
  const std::int64_t firstHour = HourOf(Millis(from));
  const std::int64_t lastHour = HourOf(Millis(to));
  SqliteStatement& days = database.Prepared(
      "SELECT host, day, figures FROM replies_hourly WHERE host IN "
      "(SELECT id FROM hosts WHERE network = ?1 AND (?2 IS NULL OR id = ?2)) "
      "AND day >= ?3 AND day <= ?4 ORDER BY host, day");
  days.Bind(network, host, DayOfHour(firstHour), DayOfHour(lastHour));
  while (days.Step()) {
    std::vector<KeptReplies>& ofHost = kept[days.Integer(0)];
    const std::int64_t day = days.Integer(1);
    for (const auto& [hourOfDay, figures] : DecodeDay(days.Blob(2))) {
      const std::int64_t hour = day * 24 + hourOfDay;
      if (hour < firstHour || hour > lastHour) continue;
      ofHost.push_back(figures.Kept(TimeOfHour(hour), TimeOfHour(hour + 1)));
    }
  }
  SqliteStatement& checks = database.Prepared(
      "SELECT at, figures FROM replies WHERE network = ?1 AND at >= ?2 AND at <= ?3 "
      "ORDER BY at");
  checks.Bind(network, Millis(from), Millis(to));
  while (checks.Step()) {
    const HistoryTime at = TimeOfMillis(checks.Integer(0));
    for (const auto& [id, figures] : DecodeCheck(checks.Blob(1))) {
      if (!host || id == *host) kept[id].push_back(figures.Kept(at, at));
    }
  }
  return kept;
}

std::optional<std::int64_t> NetworkId(const SqliteDatabase& database,
                                      const std::string& network) {
  return database.QueryOptionalInteger("SELECT id FROM networks WHERE file = ?1", network);
}

}  // namespace

void KeepCheckReplies(SqliteDatabase& database, std::int64_t network, HistoryTime at,
                      const std::vector<std::pair<std::int64_t, PingReplies>>& replies) {
  if (replies.empty()) return;
  std::map<std::int64_t, Figures> hosts;
  // A check recorded again at the same time keeps the hosts it does not list.
  SqliteStatement& before =
      database.Prepared("SELECT figures FROM replies WHERE network = ?1 AND at = ?2");
  before.Bind(network, Millis(at));
  if (before.Step()) {
    for (auto& [host, figures] : DecodeCheck(before.Blob(0))) hosts.emplace(host, figures);
    before.Reset();
  }
  for (const auto& [host, ofHost] : replies) {
    Figures& figures = hosts[host] = Figures{1, ofHost.sent, ofHost.Received(), {}, {}, {}};
    if (const std::optional<RoundTrip> trip = RoundTripOf(ofHost.timesUs)) {
      figures.median = trip->median;
      figures.minimum = trip->minimum;
      figures.maximum = trip->maximum;
    }
  }
  const Bytes figures = EncodeCheck(hosts);
  database
      .Prepared("INSERT OR REPLACE INTO replies(network, at, figures) VALUES (?1, ?2, ?3)")
      .Bind(network, Millis(at), figures)
      .Run();
}

bool FoldOldReplies(SqliteDatabase& database, std::int64_t network, HistoryTime now) {
  const std::int64_t folded =
      database.QueryInteger("SELECT folded FROM networks WHERE id = ?1", network);
  const std::int64_t nowMillis = Millis(now);
  if (nowMillis >= folded && nowMillis < folded + kHourMillis) return false;
  const std::int64_t cutoff = HourOf(Millis(now - kRepliesKeptSingly)) * kHourMillis;
  std::map<std::pair<std::int64_t, std::int64_t>, Hour> hoursOf;  // by host and hour
  SqliteStatement& rows =
      database.Prepared("SELECT at, figures FROM replies WHERE network = ?1 AND at < ?2");
  rows.Bind(network, cutoff);
  while (rows.Step()) {
    const std::int64_t hourOfCheck = HourOf(rows.Integer(0));
    for (const auto& [host, figures] : DecodeCheck(rows.Blob(1))) {
      Hour& hour = hoursOf[{host, hourOfCheck}];
      ++hour.checks;
      hour.sent += figures.sent;
      hour.received += figures.received;
      if (figures.median) hour.medians.push_back(*figures.median);
      hour.minimum = Lower(hour.minimum, figures.minimum);
      hour.maximum = Higher(hour.maximum, figures.maximum);
    }
  }
  // The hours go into their hosts' days, one day of one host at a time.
  for (auto hour = hoursOf.begin(); hour != hoursOf.end();) {
    const std::int64_t host = hour->first.first;
    const std::int64_t day = DayOfHour(hour->first.second);
    std::map<int, Figures> hoursOfDay = ReadDay(database, host, day);
    for (; hour != hoursOf.end() && hour->first.first == host &&
           DayOfHour(hour->first.second) == day;
         ++hour) {
      const int hourOfDay = static_cast<int>(hour->first.second - day * 24);
      const auto found = hoursOfDay.find(hourOfDay);
      const std::optional<Figures> before =
          found == hoursOfDay.end() ? std::nullopt : std::optional(found->second);
      hoursOfDay[hourOfDay] = FoldHour(hour->second, before);
    }
    WriteDay(database, host, day, hoursOfDay);
  }
  database.Prepared("DELETE FROM replies WHERE network = ?1 AND at < ?2")
      .Bind(network, cutoff)
      .Run();
  database.Prepared("UPDATE networks SET folded = ?2 WHERE id = ?1").Bind(network, nowMillis).Run();
  return true;
}

void PruneReplies(SqliteDatabase& database, std::int64_t network, std::int64_t cutoff) {
  database.Prepared("DELETE FROM replies WHERE network = ?1 AND at < ?2")
      .Bind(network, cutoff)
      .Run();
  const std::int64_t cutoffHour = HourOf(cutoff);
  const std::int64_t cutoffDay = DayOfHour(cutoffHour);
  database
      .Prepared("DELETE FROM replies_hourly WHERE host IN (SELECT id FROM hosts WHERE "
                "network = ?1) AND day < ?2")
      .Bind(network, cutoffDay)
      .Run();
  // The day of the cutoff loses its hours before it.
  std::vector<std::pair<std::int64_t, Bytes>> partDays =
      database
          .Prepared("SELECT host, figures FROM replies_hourly WHERE host IN (SELECT id FROM "
                    "hosts WHERE network = ?1) AND day = ?2")
          .Bind(network, cutoffDay)
          .Rows([](const SqliteStatement& row) { return std::pair(row.Integer(0), row.Blob(1)); });
  for (const auto& [host, figures] : partDays) {
    std::map<int, Figures> hoursOfDay = DecodeDay(figures);
    std::erase_if(hoursOfDay, [&](const auto& entry) {
      return cutoffDay * 24 + entry.first < cutoffHour;
    });
    WriteDay(database, host, cutoffDay, hoursOfDay);
  }
}

std::vector<KeptReplies> ReadKeptReplies(const SqliteDatabase& database,
                                         const std::string& network, const std::string& address,
                                         HistoryTime from, HistoryTime to) {
  const std::optional<std::int64_t> networkId = NetworkId(database, network);
  if (!networkId) return {};
  const std::optional<std::int64_t> host = database.QueryOptionalInteger(
      "SELECT id FROM hosts WHERE network = ?1 AND address = ?2", *networkId, address);
  if (!host) return {};
  auto kept = ReadKept(database, *networkId, host, from, to);
  return kept.empty() ? std::vector<KeptReplies>{} : std::move(kept.begin()->second);
}

std::map<std::string, std::vector<KeptReplies>> ReadNetworkReplies(const SqliteDatabase& database,
                                                                   const std::string& network,
                                                                   HistoryTime from,
                                                                   HistoryTime to) {
  std::map<std::string, std::vector<KeptReplies>> byAddress;
  const std::optional<std::int64_t> networkId = NetworkId(database, network);
  if (!networkId) return byAddress;
  auto kept = ReadKept(database, *networkId, std::nullopt, from, to);
  SqliteStatement& hosts = database.Prepared("SELECT id, address FROM hosts WHERE network = ?1");
  hosts.Bind(*networkId);
  while (hosts.Step()) {
    const auto found = kept.find(hosts.Integer(0));
    if (found != kept.end()) byAddress[hosts.Text(1)] = std::move(found->second);
  }
  return byAddress;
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
