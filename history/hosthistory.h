#pragma once

#include "history/historyrecords.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class HistoryStore;

/// One host's part of a network's history, as UptimeOver reads it.
struct HostHistory {
  HostMemory memory;
  /// Its changes of state from some time on, oldest first: the first one's fromState is the
  /// state before it; without changes, memory.state holds all along.
  std::vector<LoggedChange> changes;
  /// The start of its latest check when later checks of its network no longer list it;
  /// none when the latest check did.
  std::optional<HistoryTime> listedUntil;
  /// Earlier stretches in which its network was checked without it (its file did not list
  /// it), each from the start of its last check before to the check that listed it again;
  /// oldest first.
  std::vector<TimeStretch> unlisted;
  /// Its replies kept over the stretch read (HistoryStore::NetworkReplies), oldest first.
  std::vector<KeptReplies> replies{};
};

/// What the history holds of one network from a time on: every host it knows of, in the
/// order they were first seen, with its changes and the stretches it was not listed since
/// then, and the checked spans.
struct NetworkHistory {
  std::vector<HostHistory> hosts;
  std::vector<CheckedSpan> spans;

  /// The host with this address; nullptr when the history has none.
  const HostHistory* Find(const std::string& address) const;

  std::unordered_map<std::string, std::size_t> indexOf;  ///< by address
};

/// The line that says a network has no history yet, and which networks the history holds
/// (the history is kept per description file, by its path, so a copy of a file elsewhere
/// starts a history of its own): "No history of /home/ann/office.nwd yet; the history holds
/// /etc/lanterix/office.nwd and /etc/lanterix/lab.nwd." (at most three named, then "and
/// 4 more"), or "...; the history holds no network yet."
std::string NoHistoryYet(const std::string& network, const std::vector<std::string>& networks);

/// Reads network's history over [since, until]; the changes after until too (they tell the
/// state before them); withReplies, each host's replies kept over it as well.
NetworkHistory ReadNetworkHistory(const HistoryStore& store, const std::string& network,
                                  HistoryTime since, HistoryTime until, bool withReplies = false);
