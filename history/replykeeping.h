#pragma once

#include "evaluation/pingreplies.h"
#include "history/historyrecords.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SqliteDatabase;

// How the history keeps each host's replies, as round-robin stores do: every check's
// figures (requests, replies, median, fastest and slowest time) for kRepliesKeptSingly,
// then per hour (checks, requests, replies, the median of the checks' medians, the
// fastest and the slowest time) for the network's retention. Times are microseconds.

/// How long each check's replies are kept as they are, before they go into their hour.
inline constexpr std::chrono::hours kRepliesKeptSingly{48};

/// Keeps the replies of network's hosts (by their row ids) in the check that started at at,
/// as one row.
void KeepCheckReplies(SqliteDatabase& database, std::int64_t network, HistoryTime at,
                      const std::vector<std::pair<std::int64_t, PingReplies>>& replies);

/// Folds the checks of network's hosts older than kRepliesKeptSingly before now (to the
/// hour) into their hours, at most once an hour of now; returns whether it ran.
bool FoldOldReplies(SqliteDatabase& database, std::int64_t network, HistoryTime now);

/// Removes network's replies older than cutoff (milliseconds since 1970), kept singly or
/// by the hour.
void PruneReplies(SqliteDatabase& database, std::int64_t network, std::int64_t cutoff);

/// A host's replies over a stretch: every request and reply kept, and the median of the
/// kept medians, each weighted by its checks with a reply (none when no reply came back).
struct RepliesOver {
  long long sent = 0;
  long long received = 0;
  std::optional<std::int32_t> medianUs{};

  /// Lost / sent; none when nothing was sent.
  std::optional<double> LossRatio() const {
    if (sent == 0) return std::nullopt;
    return double(sent - received) / double(sent);
  }
};
RepliesOver SummarizeReplies(const std::vector<KeptReplies>& kept);

/// The replies kept of the host at address in network that reach into [from, to], oldest
/// first: the hours first, then the single checks.
std::vector<KeptReplies> ReadKeptReplies(const SqliteDatabase& database,
                                         const std::string& network, const std::string& address,
                                         HistoryTime from, HistoryTime to);

/// ReadKeptReplies of every host of network with replies kept, by address, in one reading.
std::map<std::string, std::vector<KeptReplies>> ReadNetworkReplies(const SqliteDatabase& database,
                                                                   const std::string& network,
                                                                   HistoryTime from,
                                                                   HistoryTime to);
