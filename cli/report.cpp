#include "cli/report.h"

#include "model/macaddress.h"

#include <algorithm>
#include <cmath>

CheckReport MakeReport(const std::string& title, const std::string& dnsServer,
                       const TComputers& hosts, const HostResults& results,
                       std::chrono::system_clock::time_point started,
                       std::chrono::duration<double> duration, const VendorLookup& vendorOf) {
  CheckReport report{title, dnsServer, started, duration, {}, {}};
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
      row.replies = results[n].replies;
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

std::optional<std::string> MacAddressForScripts(const ReportRow& row) {
  if (!row.macAddress || row.macAddress->empty()) return std::nullopt;
  return MacAddressInColonForm(*row.macAddress);
}

std::optional<std::string> DnsNameForScripts(const ReportRow& row) {
  if (WhyNoDnsName(row)) return std::nullopt;
  return row.dnsName;
}

std::optional<std::string> WhyNoDnsName(const ReportRow& row) {
  if (!row.dnsName) return "not read";
  if (row.dnsName->empty() || *row.dnsName == kNoDnsName) return "no name";
  return std::nullopt;
}

CheckSummary CountStates(const CheckReport& report) {
  CheckSummary summary;
  for (const ReportRow& row : report.rows) {
    CountState(summary, row.state);
    summary.presentWithoutPing += row.present && row.state != "alive";
  }
  return summary;
}

std::optional<ReplyFigures> ReplyFiguresOf(const ReportRow& row) {
  if (!row.replies) return std::nullopt;
  ReplyFigures figures{row.replies->sent, row.replies->Received(), row.replies->LossRatio(),
                       {}, {}, {}};
  if (const auto trip = RoundTripOf(row.replies->timesUs)) {
    figures.minimumMs = trip->minimum / 1000.0;
    figures.averageMs = std::round(trip->average) / 1000.0;  // to the microsecond
    figures.maximumMs = trip->maximum / 1000.0;
  }
  return figures;
}
