#pragma once

#include "engine/strangerwatch.h"
#include "history/historyrecords.h"
#include "history/historystore.h"
#include "model/computer.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSettings;
class WindowHistory;

/// The window's watch for strangers: Options > "Watch for strangers" (off at first start,
/// remembered in the settings). While it is on and a history is kept, every check's
/// neighbour table and what the listener hears between the checks are recorded in the
/// history as devices the file does not name; nothing is sent for it. Where the window may
/// not listen (CAP_NET_RAW), it says so once and the checks' tables still count.
class WindowStrangers final : public QObject {
  Q_OBJECT

public:
  /// Adds "Watch for strangers" to optionsMenu; history outlives this.
  WindowStrangers(QMenu& optionsMenu, WindowHistory& history, QObject* parent = nullptr);
  ~WindowStrangers() override;

  /// Where the option is remembered.
  void SetSettings(QSettings* settings);
  /// Where the sightings come from: the system's, unless a test gives its own.
  void SetSources(SightingSources sources);
  /// The option is on and a history is kept: the watch runs.
  bool IsWatching() const { return watch_ != nullptr; }
  /// Starts or stops the watch as the option and the history say (again when "Keep a
  /// history" changed).
  void Update();

  /// Who answers the names of strangers asked of a DNS server: AskReverseNames, unless a
  /// test gives its own.
  using NamerOfServer = std::function<StrangerNamer(const std::string& dnsServer)>;
  void SetNamerOfServer(NamerOfServer namerOf) { namerOf_ = std::move(namerOf); }

  /// Records what the watch saw in a check of descriptionFile that began at `started`
  /// and took `within` (nothing for 0: only what was heard since); the strangers' names
  /// are asked of dnsServer, the file's, while "Ask the DNS server for strangers' names" is
  /// on; randomised MAC addresses are not announced while "Leave out randomised addresses"
  /// is on. Returns the devices
  /// announced new (makers from makerOf) and the hosts that moved; nullopt while the watch
  /// does not run or nothing could be recorded.
  std::optional<std::vector<HostChange>> Record(const std::string& descriptionFile,
                                                const TComputers& hosts,
                                                std::chrono::milliseconds within,
                                                HistoryTime started, const CardMaker& makerOf,
                                                const std::string& dnsServer,
                                                const OutboxLetters& letters = {});
  /// Why the watch does not listen, once per watch started: "Strangers are seen only in
  /// the neighbour table of each check: cannot listen ... CAP_NET_RAW"; empty after.
  std::string TakeListeningNote();

signals:
  /// The listener heard a device between the checks.
  void heard();

private:
  void Remember(const char* key, bool on);

  QAction* option_;
  QAction* namesOption_;       ///< ask the file's DNS server for the strangers' names
  QAction* randomisedOption_;  ///< leave randomised MAC addresses out of announcements
  NamerOfServer namerOf_;
  WindowHistory& history_;
  QSettings* settings_ = nullptr;
  SightingSources sources_ = SystemSightings();
  std::unique_ptr<StrangerWatch> watch_;
  std::string listeningNote_;
};
