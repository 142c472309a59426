#include "history/observations.h"

#include <unordered_map>

std::vector<HostObservation> ObservationsOf(const TComputers& hosts) {
  std::vector<HostObservation> observations;
  observations.reserve(hosts.size());
  for (const TComputer& host : hosts) {
    observations.push_back({host.IPAddress, host.Name, host.State, host.State == "alive",
                            host.MACAddress, host.DNSName == "-unknown-" ? "" : host.DNSName});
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
