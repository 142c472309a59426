#include "cli/historyrunner.h"

#include "cli/atomicfile.h"
#include "cli/changecommands.h"
#include "cli/diagnostics.h"
#include "cli/historyformat.h"
#include "cli/uptimereport.h"
#include "cli/options.h"
#include "history/historypath.h"
#include "history/historystore.h"
#include "history/hosthistory.h"
#include "history/uptime.h"
#include "history/observations.h"
#include "model/utf8path.h"

#include <cstdio>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace {

std::string HistoryPath(const HistoryChoices& choices) {
  return choices.file && !choices.file->empty() ? *choices.file : DefaultHistoryPath();
}

std::string AboutChange(const HostChange& change) {
  return (change.name.empty() ? change.address : change.name + " (" + change.address + ")") +
         (change.kind == HostChange::Kind::Came ? " came" : " went");
}

bool WriteOut(const CheckOptions& options, const std::string& text) {
  if (options.output) {
    try {
      WriteFileAtomically(*options.output, text);
      return true;
    } catch (const FileWriteError& error) {
      Complain(error.what());
      return false;
    }
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    Complain("cannot write to standard output");
    return false;
  }
  return true;
}

}  // namespace

CheckHistory::CheckHistory(const HistoryChoices& choices, const std::string& descriptionFile,
                           std::string title)
    : path_(HistoryPath(choices)),
      network_(NetworkOfFile(descriptionFile)),
      title_(std::move(title)),
      goneAfter_(choices.goneAfter.value_or(kDefaultGoneAfter)) {
  storeOptions_.retention = std::chrono::days(choices.keepDays.value_or(kDefaultKeepDays));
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
                                                            HistoryTime ended) {
  try {
    HistoryStore& store = *Store();
    std::vector<HostChange> changes =
        store.Record({network_, report.started, ended, ObservationsOf(hosts, results)}, goneAfter_);
    // The last day of every host: when it was last seen, and its uptime.
    const HistoryTime dayBefore = ended - std::chrono::hours{24};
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

void CheckHistory::Announce(const std::vector<HostChange>& changes) {
  if (!commands_) return;
  for (const HostChange& change : changes)
    commands_->Run(ChangeEnvironment(change, title_, network_), AboutChange(change));
}

int CheckHistory::CommandsPending() const { return commands_ ? commands_->Pending() : 0; }

void CheckHistory::StopCommands() {
  if (commands_) commands_->StopAll();
}

int PrintHistory(const CheckOptions& options, const std::string& title, const TComputers& hosts) {
  const std::string path = HistoryPath(options.history);
  std::error_code error;
  if (!std::filesystem::exists(PathFromUtf8(path), error)) {
    Complain("no history in \"" + path + "\" (checks are recorded with --history)");
    return kExitTrouble;
  }
  const std::string network = NetworkOfFile(options.file);
  std::string text;
  try {
    const HistoryStore store(path);
    if (options.history.query == HistoryQuery::Changes) {
      ChangeLogList log{title, network, std::nullopt, {}};
      if (options.history.since) log.since = options.history.since->At(std::chrono::system_clock::now());
      log.changes = store.Changes(network, log.since.value_or(HistoryTime{}));
      text = ChangeLogReport(options.format, log);
    } else if (options.history.query == HistoryQuery::Uptime) {
      const auto now = std::chrono::system_clock::now();
      const HistoryTime since =
          options.history.since ? options.history.since->At(now) : now - std::chrono::hours{24};
      const HistoryTime until = options.history.until ? options.history.until->At(now) : now;
      if (until <= since) {
        Complain("--since must come before --until");
        return kExitTrouble;
      }
      text = WriteUptimeReport(options.format,
                               MakeUptimeReport(title, hosts,
                                                ReadNetworkHistory(store, network, since, until),
                                                since, until));
    } else {
      std::unordered_map<std::string, HostMemory> known;
      for (HostMemory& host : store.LastSeen(network)) known.emplace(host.address, std::move(host));
      LastSeenList list{title, network, {}};
      std::unordered_set<std::string> listed;
      for (const TComputer& host : hosts) {
        if (!listed.insert(host.IPAddress).second) continue;  // a host listed twice is one
        const auto found = known.find(host.IPAddress);
        list.hosts.push_back({host.Name, host.IPAddress,
                              found == known.end() ? std::nullopt : std::optional(found->second)});
      }
      text = LastSeenReport(options.format, list);
    }
  } catch (const HistoryError& failure) {
    Complain(failure.what());
    return kExitTrouble;
  }
  return WriteOut(options, text) ? 0 : kExitTrouble;
}
