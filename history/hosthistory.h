#pragma once

#include "history/historyrecords.h"

#include <optional>
#include <string>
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
};

/// Every host the history knows of in network, in the order they were first seen, with its
/// changes from since on.
std::vector<HostHistory> ReadHostHistories(const HistoryStore& store, const std::string& network,
                                           HistoryTime since);
