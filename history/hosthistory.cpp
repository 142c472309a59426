#include "history/hosthistory.h"

#include "history/historystore.h"

#include <algorithm>

const HostHistory* NetworkHistory::Find(const std::string& address) const {
  const auto found = indexOf.find(address);
  return found == indexOf.end() ? nullptr : &hosts[found->second];
}

NetworkHistory ReadNetworkHistory(const HistoryStore& store, const std::string& network,
                                  HistoryTime since, HistoryTime until, bool withReplies) {
  NetworkHistory history;
  HistoryTime latestCheck{};
  for (HostMemory& memory : store.LastSeen(network)) {
    latestCheck = std::max(latestCheck, memory.lastChecked);
    history.indexOf.emplace(memory.address, history.hosts.size());
    history.hosts.push_back({std::move(memory), {}, std::nullopt, {}, {}});
  }
  if (withReplies) {
    for (auto& [address, replies] : store.NetworkReplies(network, since, until)) {
      const auto found = history.indexOf.find(address);
      if (found != history.indexOf.end()) history.hosts[found->second].replies = std::move(replies);
    }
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
  for (auto& [address, stretch] : store.UnlistedStretches(network, since, until)) {
    const auto found = history.indexOf.find(address);
    if (found != history.indexOf.end()) history.hosts[found->second].unlisted.push_back(stretch);
  }
  history.spans = store.CheckedSpans(network, since, until);
  return history;
}

std::string NoHistoryYet(const std::string& network, const std::vector<std::string>& networks) {
  constexpr std::size_t kNamed = 3;
  std::string held;
  const std::size_t named = std::min(networks.size(), kNamed);
  for (std::size_t n = 0; n < named; ++n) {
    const bool last = n + 1 == named && networks.size() <= kNamed;
    held += (n == 0 ? "" : last ? " and " : ", ") + networks[n];
  }
  if (networks.size() > kNamed) held += " and " + std::to_string(networks.size() - kNamed) + " more";
  return "No history of " + network + " yet; the history holds " +
         (networks.empty() ? std::string("no network yet") : held) + ".";
}
