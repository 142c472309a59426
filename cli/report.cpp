#include "cli/report.h"

#include <algorithm>

CheckReport MakeReport(const std::string& title, const std::string& dnsServer,
                       const TComputers& hosts, const HostResults& results,
                       std::chrono::system_clock::time_point started,
                       std::chrono::duration<double> duration, const VendorLookup& vendorOf) {
  CheckReport report{title, dnsServer, started, duration, {}};
  report.rows.reserve(hosts.size());
  for (std::size_t n = 0; n < hosts.size(); ++n) {
    const TComputer& host = hosts[n];
    ReportRow row{static_cast<int>(n) + 1, host.Name, host.Description, host.IPAddress, {}, {},
                  {}, {}, false};
    if (n < results.size()) {
      row.state = results[n].state;
      row.present = IsPresent(results[n]);
      row.macAddress = results[n].macAddress;
      row.dnsName = results[n].dnsName;
      if (row.macAddress && vendorOf) row.vendor = vendorOf(*row.macAddress);
    }
    report.rows.push_back(std::move(row));
  }
  return report;
}

int ExitStatusOf(const CheckReport& report) {
  const bool allPresent = std::all_of(report.rows.begin(), report.rows.end(),
                                      [](const ReportRow& row) { return row.present; });
  return allPresent ? 0 : 1;
}
