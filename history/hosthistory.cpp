#include "history/hosthistory.h"

#include "history/historystore.h"

#include <algorithm>
#include <unordered_map>

std::vector<HostHistory> ReadHostHistories(const HistoryStore& store, const std::string& network,
                                           HistoryTime since) {
  std::vector<HostHistory> hosts;
  std::unordered_map<std::string, std::size_t> indexOf;
  HistoryTime latestCheck{};
  for (HostMemory& memory : store.LastSeen(network)) {
    latestCheck = std::max(latestCheck, memory.lastChecked);
    indexOf.emplace(memory.address, hosts.size());
    hosts.push_back({std::move(memory), {}, std::nullopt});
  }
  for (HostHistory& host : hosts) {
    if (host.memory.lastChecked < latestCheck) host.listedUntil = host.memory.lastChecked;
  }
  for (LoggedChange& change : store.Changes(network, since, ChangeKinds::Raw)) {
    const auto found = indexOf.find(change.address);
    if (found != indexOf.end()) hosts[found->second].changes.push_back(std::move(change));
  }
  return hosts;
}
