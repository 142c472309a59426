#pragma once

#include "cli/historyoptions.h"
#include "cli/report.h"
#include "cli/strangernames.h"
#include "evaluation/hostresult.h"
#include "history/historyrecords.h"
#include "history/historystore.h"
#include "model/computer.h"
#include "strangers/sighting.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ChangeCommands;
class HistoryStore;

/// lanterix-check's memory under --history: records each finished check in the history
/// file and runs --on-change's command for each change the history announces. A history
/// file that cannot be used is reported once on standard error (again only when the
/// reason changes); the checks go on without it, and it is tried again at the next check.
class CheckHistory final {
public:
  /// descriptionFile: the file the checks are of.
  CheckHistory(const HistoryChoices& choices, const std::string& descriptionFile);
  ~CheckHistory();

  /// Records a finished check and gives the report's hosts their last-seen time. Returns
  /// the comings and goings announced, or nullopt when the history could not be used.
  /// letters: the messages about them for the outbox, kept with the check.
  std::optional<std::vector<HostChange>> Record(CheckReport& report, const TComputers& hosts,
                                                const HostResults& results, HistoryTime ended,
                                                const OutboxLetters& letters = {});
  /// Under --strangers: records what the watch saw at `at` (HistoryStore::RecordSightings,
  /// hosts: the file's, whose addresses pass), gives each new device its maker and fills
  /// the report's strangers (when report is given). Returns the devices announced new and
  /// the hosts that moved, or nullopt when the history could not be used. letters: the
  /// messages about them for the outbox, kept with them. nameOf, when given, asks the
  /// names of the strangers the history says to ask for (cli/strangernames), before they
  /// are recorded, so that every output of a new device has its name.
  std::optional<std::vector<HostChange>> RecordSightings(const std::vector<Sighting>& sightings,
                                                         const TComputers& hosts, HistoryTime at,
                                                         const StrangerRules& rules,
                                                         const VendorLookup& vendorOf,
                                                         CheckReport* report,
                                                         const OutboxLetters& letters = {},
                                                         const StrangerNamer& nameOf = {});
  /// Runs --on-change's command for each change (nothing without --on-change); title: the
  /// network's, as the file says it now.
  void Announce(const std::vector<HostChange>& changes, const std::string& title);
  /// --on-change's commands that run or wait.
  int CommandsPending() const;
  /// Kills --on-change's commands and drops those that wait.
  void StopCommands();

private:
  HistoryStore* Store();
  void ReportTrouble(const std::string& reason);

  std::string path_;
  std::string network_;
  int goneAfter_;
  HistoryOptions storeOptions_;
  std::unique_ptr<HistoryStore> store_;
  std::unique_ptr<ChangeCommands> commands_;
  std::string lastComplaint_;
};
