#include "cli/historyrunner.h"

#include "cli/changecommands.h"
#include "cli/diagnostics.h"
#include "cli/historyformat.h"
#include "cli/historyreading.h"
#include "history/historypath.h"
#include "history/historystore.h"
#include "history/hosthistory.h"
#include "history/uptime.h"
#include "history/observations.h"
#include "engine/strangerwatch.h"

#include <unordered_map>

namespace {

std::string AboutChange(const HostChange& change) {
  return (change.name.empty() ? change.address : change.name + " (" + change.address + ")") +
         " " + std::string(ChangeKindWord(change.kind));
}

}  // namespace

CheckHistory::CheckHistory(const HistoryChoices& choices, const std::string& descriptionFile)
    : path_(HistoryPath(choices)),
      network_(NetworkOfFile(descriptionFile)),
      goneAfter_(choices.goneAfter.value_or(kDefaultGoneAfter)) {
  storeOptions_.retention = std::chrono::days(choices.keepDays.value_or(kDefaultKeepDays));
  if (choices.unsteadyLossPercent) storeOptions_.unsteadyLoss = *choices.unsteadyLossPercent / 100.0;
  if (!choices.onChange.empty()) commands_ = std::make_unique<ChangeCommands>(choices.onChange);
}

CheckHistory::~CheckHistory() = default;

HistoryStore* CheckHistory::Store() {
  if (!store_) store_ = std::make_unique<HistoryStore>(path_, storeOptions_);
  return store_.get();
}

void CheckHistory::ReportTrouble(const std::string& reason) {
  // Said once, so that a long --watch keeps standard error short.
  if (reason == lastComplaint_) return;
  lastComplaint_ = reason;
  Complain(reason + "; the check goes on without it");
}

std::optional<std::vector<HostChange>> CheckHistory::Record(CheckReport& report,
                                                            const TComputers& hosts,
                                                            const HostResults& results,
                                                            HistoryTime ended,
                                                            const OutboxLetters& letters) {
  try {
    HistoryStore& store = *Store();
    std::vector<HostChange> changes =
        store.Record({network_, report.started, ended, ObservationsOf(hosts, results)}, goneAfter_,
                     letters);
    // The last day of every host: when it was last seen, and its uptime.
    const HistoryTime dayBefore = ended - kDayUptimeWindow;
    const NetworkHistory day = ReadNetworkHistory(store, network_, dayBefore, ended);
    for (ReportRow& row : report.rows) {
      const HostHistory* known = day.Find(row.address);
      if (!known) continue;
      row.lastSeen = known->memory.lastPresent;
      row.dayUptime = UptimeOver(*known, day.spans, dayBefore, ended).Ratio();
    }
    lastComplaint_.clear();
    return changes;
  } catch (const HistoryError& error) {
    // A file refused at opening is opened afresh at the next check.
    ReportTrouble(error.what());
    return std::nullopt;
  }
}

std::optional<std::vector<HostChange>> CheckHistory::RecordSightings(
    const std::vector<Sighting>& sightings, const TComputers& hosts, HistoryTime at,
    const StrangerRules& rules, const VendorLookup& vendorOf, CheckReport* report,
    const OutboxLetters& letters, const StrangerNamer& nameOf) {
  const auto makerOf = [&vendorOf](const std::string& mac) {
    return vendorOf ? vendorOf(mac).value_or("") : std::string();
  };
  try {
    HistoryStore& store = *Store();
    std::vector<HostChange> changes = RecordStrangerSightings(store, network_, sightings, hosts, at,
                                                              rules, vendorOf, letters, nameOf);
    if (report) {
      std::vector<StrangerRow>& rows = report->strangers.emplace();
      for (const StrangerMemory& device : store.Strangers(network_)) {
        if (device.lastSeen < at - kStrangersWindow) break;  // the latest come first
        rows.push_back({device.macAddress, StrangerAddressesText(device),
                        makerOf(device.macAddress), device.dnsName,
                        IsRandomisedMac(device.macAddress), device.acknowledged, device.lastSeen});
      }
    }
    lastComplaint_.clear();
    return changes;
  } catch (const HistoryError& error) {
    ReportTrouble(error.what());
    return std::nullopt;
  }
}

void CheckHistory::Announce(const std::vector<HostChange>& changes, const std::string& title) {
  if (!commands_) return;
  for (const HostChange& change : changes)
    commands_->Run(ChangeEnvironment(change, title, network_), AboutChange(change));
}

int CheckHistory::CommandsPending() const { return commands_ ? commands_->Pending() : 0; }

void CheckHistory::StopCommands() {
  if (commands_) commands_->StopAll();
}
