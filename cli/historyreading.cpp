#include "cli/historyreading.h"

#include "model/addressrows.h"
#include "model/atomicfile.h"
#include "cli/diagnostics.h"
#include "cli/historyformat.h"
#include "cli/uptimereport.h"
#include "history/historypath.h"
#include "history/historystore.h"
#include "history/hosthistory.h"
#include "vendors/vendors.h"
#include "model/secretfile.h"
#include "model/utf8path.h"
#include "model/wakepasswords.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_map>

namespace {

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

std::string HistoryPath(const HistoryChoices& choices) {
  return choices.file && !choices.file->empty() ? *choices.file : DefaultHistoryPath();
}

WakeMemory HistoryWakeMemory(const HistoryChoices& choices, const std::string& descriptionFile) {
  // Read like --changes reads it: the default history when --history names none.
  const std::string path = HistoryPath(choices);
  std::error_code error;
  if (!std::filesystem::exists(PathFromUtf8(path), error)) return {};
  std::shared_ptr<HistoryStore> store;
  try {
    store = std::make_shared<HistoryStore>(path, HistoryAccess::Read);
  } catch (const HistoryError& failure) {
    Complain(std::string(failure.what()) + "; no MAC address is known from it");
    return {};
  }
  WakeMemory memory;
  const std::string network = NetworkOfFile(descriptionFile);
  memory.macAddress = [store, network](const std::string& address) -> std::optional<std::string> {
    try {
      return store->LastMacAddress(network, address);
    } catch (const HistoryError& failure) {
      Complain(failure.what());
      return std::nullopt;
    }
  };
  const WakePasswordFile passwords(WakePasswordFileOf(path));
  memory.password = [passwords](const std::string& mac) -> std::optional<std::string> {
    try {
      return passwords.Of(mac);
    } catch (const SecretFileError& failure) {
      Complain(std::string(failure.what()) + "; none is sent");
      return std::nullopt;
    }
  };
  if (!choices.file) return memory;  // kept only where --history asks for it
  memory.keepPassword = [passwords](const std::string& mac, const std::string& password) {
    try {
      WakePasswordFile(passwords).Keep(mac, password);
    } catch (const SecretFileError& failure) {
      Complain(failure.what());
    }
  };
  return memory;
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
    const HistoryStore store(path, HistoryAccess::Read);
    // The history knows a network by its file's path: a copy elsewhere has none yet.
    const std::vector<std::string> networks = store.Networks();
    if (!std::binary_search(networks.begin(), networks.end(), network))
      Complain(NoHistoryYet(network, networks));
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
                                                ReadNetworkHistory(store, network, since, until, true),
                                                since, until));
    } else {
      std::unordered_map<std::string, HostMemory> known;
      for (HostMemory& host : store.LastSeen(network)) known.emplace(host.address, std::move(host));
      LastSeenList list{title, network, {}};
      for (const std::size_t n : FirstRowOfEachAddress(hosts)) {
        const TComputer& host = hosts[n];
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

int StrangerCommand(const CheckOptions& options, const std::string& title) {
  const std::string path = HistoryPath(options.history);
  std::error_code error;
  if (!std::filesystem::exists(PathFromUtf8(path), error)) {
    Complain("no history in \"" + path + "\" (strangers are recorded with --history --strangers)");
    return kExitTrouble;
  }
  const std::string network = NetworkOfFile(options.file);
  try {
    if (const auto& acknowledge = options.strangers.acknowledge) {
      HistoryStore store(path);
      if (!store.AcknowledgeStranger(network, acknowledge->first, acknowledge->second)) {
        Complain("the history has seen no device " + acknowledge->first + " in " + network);
        return kExitTrouble;
      }
      return 0;
    }
    const HistoryStore store(path, HistoryAccess::Read);
    StrangerList list{title, network, store.Strangers(network), {}};
    for (const StrangerMemory& device : list.strangers)
      list.makers.push_back(VendorDirectory::Installed().Describe(device.macAddress).value_or(""));
    return WriteOut(options, StrangerListReport(options.format, list)) ? 0 : kExitTrouble;
  } catch (const HistoryError& failure) {
    Complain(failure.what());
    return kExitTrouble;
  }
}
