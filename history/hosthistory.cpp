#include "history/hosthistory.h"

#include "history/historystore.h"

#include <algorithm>

const HostHistory* NetworkHistory::Find(const std::string& address) const {
  const auto found = indexOf.find(address);
  return found == indexOf.end() ? nullptr : &hosts[found->second];
}

NetworkHistory ReadNetworkHistory(const HistoryStore& store, const std::string& network,
                                  HistoryTime since, HistoryTime until) {
  NetworkHistory history;
  HistoryTime latestCheck{};
  for (HostMemory& memory : store.LastSeen(network)) {
    latestCheck = std::max(latestCheck, memory.lastChecked);
    history.indexOf.emplace(memory.address, history.hosts.size());
    history.hosts.push_back({std::move(memory), {}, std::nullopt});
  }
  for (HostHistory& host : history.hosts) {
    if (host.memory.lastChecked < latestCheck) host.listedUntil = host.memory.lastChecked;
  }
  for (LoggedChange& change : store.Changes(network, since, ChangeSelection::StateOrPresence)) {
    const auto found = history.indexOf.find(change.address);
    if (found != history.indexOf.end()) {
      history.hosts[found->second].changes.push_back(std::move(change));
    }
  }
  history.spans = store.CheckedSpans(network, since, until);
  return history;
}
