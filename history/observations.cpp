#include "history/observations.h"

#include <unordered_map>

std::vector<HostObservation> ObservationsOf(const TComputers& hosts, const HostResults& results) {
  std::vector<HostObservation> observations;
  observations.reserve(hosts.size());
  for (std::size_t n = 0; n < hosts.size(); ++n) {
    const HostResult found = n < results.size() ? results[n] : HostResult{};
    const std::string state = found.state.value_or("unknown");
    const std::string dnsName = found.dnsName.value_or("");
    observations.push_back({hosts[n].IPAddress, hosts[n].Name, state, IsPresent(found),
                            found.macAddress.value_or(""),
                            dnsName == kNoDnsName ? "" : dnsName, found.replies});
  }
  return observations;
}

std::vector<HostObservation> OnePerHost(const std::vector<HostObservation>& rows) {
  std::vector<HostObservation> hosts;
  hosts.reserve(rows.size());
  std::unordered_map<std::string, std::size_t> indexOf;
  for (const HostObservation& row : rows) {
    const auto [found, isNew] = indexOf.try_emplace(row.address, hosts.size());
    if (isNew) {
      hosts.push_back(row);
      continue;
    }
    HostObservation& host = hosts[found->second];
    if (row.present && !host.present) {
      host.present = true;
      host.state = row.state;
    }
    for (auto field : {&HostObservation::name, &HostObservation::macAddress,
                       &HostObservation::dnsName}) {
      if ((host.*field).empty()) host.*field = row.*field;
    }
  }
  return hosts;
}
