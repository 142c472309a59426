#pragma once

#include "engine/strangerwatch.h"
#include "history/historyrecords.h"
#include "history/historystore.h"
#include "model/computer.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSettings;
class QThread;
class WindowHistory;

/// The window's watch for strangers: Options > "Watch for strangers" (off at first start,
/// remembered in the settings). While it is on and a history is kept, every check's
/// neighbour table and what the listener hears between the checks are recorded in the
/// history as devices the file does not name; nothing is sent for it. Where the window may
/// not listen (CAP_NET_RAW), it says so once and the checks' tables still count. Its
/// other options: the strangers' names, randomised addresses left out, and the days away
/// before a device is new again.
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

  /// What Record gives when it is done: the devices announced new (makers from makerOf)
  /// and the hosts that moved; nullopt while the watch does not run or nothing could be
  /// recorded.
  using Recorded = std::function<void(std::optional<std::vector<HostChange>>)>;

  /// Records what the watch saw in a check of descriptionFile that began at `started`
  /// and took `within` (nothing for 0: only what was heard since), then calls done; the
  /// strangers' names are asked of dnsServer, the file's, while "Ask the DNS server for
  /// strangers' names" is on; randomised MAC addresses are not announced while "Leave out
  /// randomised addresses" is on. What is seen is taken at once; with names to ask, the
  /// server is asked away from the window's thread (a silent server must not freeze the
  /// window) and the sightings are recorded, and done called, when it has answered or
  /// given up. Records are made in the order asked.
  void Record(const std::string& descriptionFile, const TComputers& hosts,
              std::chrono::milliseconds within, HistoryTime started, const CardMaker& makerOf,
              const std::string& dnsServer, const OutboxLetters& letters, Recorded done);
  /// Days a device must have been away before it is announced new again, as
  /// --away-days (1 to 36500; 30 until the user sets another); remembered.
  int AwayDays() const { return awayDays_; }
  void SetAwayDays(int days);
  /// A DNS server is being asked for names: records wait for it.
  bool IsNaming() const { return asking_ != nullptr; }
  /// Why the watch does not listen, once per watch started: "Strangers are seen only in
  /// the neighbour table of each check: cannot listen ... CAP_NET_RAW"; empty after.
  std::string TakeListeningNote();

signals:
  /// The listener heard a device between the checks.
  void heard();

private:
  /// A record that waits for its turn, and for its names.
  struct Waiting {
    std::string descriptionFile;
    TComputers hosts;
    std::vector<Sighting> sightings;
    HistoryTime started;
    CardMaker makerOf;
    StrangerNamer nameOf;  ///< empty: no names asked
    StrangerRules rules;
    OutboxLetters letters;
    Recorded done;
  };

  void Remember(const char* key, bool on);
  void AskAwayDays();
  void ShowAwayDays();
  /// Records the waiting records in order, up to one whose names must first be asked.
  void RecordWaiting();
  /// Records the first waiting record with the names it has and calls its done.
  void RecordFirst();

  std::deque<Waiting> waiting_;
  std::unique_ptr<QThread> asking_;  ///< asks the DNS server for the first waiting record

  QAction* option_;
  QAction* namesOption_;       ///< ask the file's DNS server for the strangers' names
  QAction* randomisedOption_;  ///< leave randomised MAC addresses out of announcements
  QAction* awayOption_;        ///< asks for the days away before a device is new again
  int awayDays_;
  NamerOfServer namerOf_;
  WindowHistory& history_;
  QSettings* settings_ = nullptr;
  SightingSources sources_ = SystemSightings();
  std::unique_ptr<StrangerWatch> watch_;
  std::string listeningNote_;
};
