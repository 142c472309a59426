#pragma once

#include "app/messageboxes.h"
#include "app/statusline.h"
#include "evaluation/hostresult.h"
#include "history/historyrecords.h"
#include "history/historystore.h"
#include "engine/strangerwatch.h"
#include "model/computer.h"
#include "wake/wakememory.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class HistoryStore;
class QAction;
class QMenu;
class QSettings;
class QTableWidget;

/// The window's memory of its checks: Options -> "Keep a history" (on at first start,
/// remembered in the settings) records every finished check in the history file that
/// lanterix-check shares, and tells what the history knows for the grid, the status line
/// and the tray notice. A history file that cannot be used is reported in one message box
/// per file; the checks go on without it, and it is tried again at the next check.
class WindowHistory final : public QObject {
  Q_OBJECT

public:
  /// Adds "Keep a history" to optionsMenu; boxes shows the message box.
  WindowHistory(QMenu& optionsMenu, MessageBoxes& boxes, QObject* parent = nullptr);
  ~WindowHistory() override;

  /// The history file; none (until told) records nothing.
  void SetFile(std::optional<std::string> path);
  /// Where "Keep a history" is remembered.
  void SetSettings(QSettings* settings);
  /// "Keep a history" is on and there is a file to keep it in.
  bool IsKept() const;
  /// The file the history is kept in; none while it is not kept.
  std::optional<std::string> KeptPath() const { return IsKept() ? path_ : std::nullopt; }
  /// The description file loaded, whose network the wake's MAC addresses are looked up in.
  void SetDescriptionFile(const std::string& descriptionFile);

  /// The share of lost requests (0 to 1) at or above which a check of a host that answers
  /// counts toward its being unsteady in the checks recorded from now on.
  void SetUnsteadyLoss(double share) { unsteadyLoss_ = share; }

  /// Records a finished check of descriptionFile, begun at started. Returns the hosts
  /// that came or went, unsteady or steady, as the history announces them, or nullopt
  /// when nothing was recorded (no history kept, or a file that cannot be used). letters:
  /// the messages about them for the history's outbox, kept with the check.
  std::optional<std::vector<HostChange>> Record(const std::string& descriptionFile,
                                                const TComputers& hosts,
                                                const HostResults& results, HistoryTime started,
                                                const OutboxLetters& letters = {});
  /// Records what the watch for strangers saw at `at` in descriptionFile's network
  /// (RecordStrangerSightings; hosts: the file's). Returns the devices announced new, with
  /// their makers, and the hosts that moved, or nullopt when nothing was recorded (no
  /// history kept, or a file that cannot be used, reported as Record reports it).
  std::optional<std::vector<HostChange>> RecordSightings(const std::string& descriptionFile,
                                                         const TComputers& hosts,
                                                         const std::vector<Sighting>& sightings,
                                                         HistoryTime at, const StrangerRules& rules,
                                                         const CardMaker& makerOf,
                                                         const OutboxLetters& letters = {},
                                                         const StrangerNamer& nameOf = {});
  /// The addresses of the strangers among sightings whose names RecordSightings would ask
  /// for at `at` (StrangerAddressesToName); none while no history is kept or the file
  /// cannot be used (reported as Record reports it).
  std::vector<std::string> StrangerAddressesToName(const std::string& descriptionFile,
                                                   const TComputers& hosts,
                                                   const std::vector<Sighting>& sightings,
                                                   HistoryTime at);
  /// What waking a host may take from the history while it is kept: the MAC address last
  /// read for an address in the loaded file's network, and the SecureOn password kept for
  /// that card. A file that cannot
  /// be used knows nothing (the next check reports it).
  WakeMemory WakeLookups();
  /// What the history knew of each host (by address) after the last check recorded.
  const std::unordered_map<std::string, HostMemory>& Memories() const { return memories_; }

signals:
  /// "Keep a history" was turned on or off, so what the history knows may have changed.
  void keepingChanged();

private:
  void KeepChanged(bool keep);
  HistoryStore* Store();
  /// Shows reason in a message box once per file (and caption): with the caption
  /// "History" as a history that cannot be used.
  void ReportUnusable(const std::string& reason, const std::string& caption = "History");

  QAction* keep_;
  MessageBoxes& boxes_;
  QSettings* settings_ = nullptr;
  std::optional<std::string> path_;
  std::string network_;  ///< of the description file loaded
  std::unique_ptr<HistoryStore> store_;
  double unsteadyLoss_ = kDefaultUnsteadyLoss;
  std::unordered_map<std::string, HostMemory> memories_;
  std::set<std::string> reportedFiles_;
};

/// What the history knows of a host, for its State cell: "alive since 10:41 (2 days)",
/// "seen at 10:41" (present in its latest check without answering ping), "not seen since
/// Tue 09:12 (3 checks)", or "never seen (2 checks)". Times of today
/// show the clock only, of the last six days the weekday too, older ones the date.
QString MemoryText(const HostMemory& host, const QDateTime& now);

/// Adds to the tooltip of every host row's State cell what the history knows of it
/// (after what the tooltip says already); rows of hosts it does not know keep theirs.
void ShowMemories(QTableWidget& grid, const TComputers& hosts,
                  const std::unordered_map<std::string, HostMemory>& memories,
                  const QDateTime& now);

/// The comings and goings as the status line names them (not the new devices nor the
/// hosts that moved).
std::vector<StatusChange> StatusChangesOf(const std::vector<HostChange>& changes);
/// The devices announced new, as the status line names them.
std::vector<StatusDevice> NewDevicesOf(const std::vector<HostChange>& changes);
/// The hosts that moved, each with the address its card was seen at.
std::vector<StatusChange> MovesOf(const std::vector<HostChange>& changes);

/// For the tray notice: "Came: pc (10.0.0.2). Went: router (10.0.0.1). Unsteady: printer
/// (10.0.0.7). Steady again: nas (10.0.0.9). New device: 10.0.0.57 (maker). printer moved
/// to 10.0.0.58."; empty when nothing was announced.
QString ComingsAndGoingsNotice(const std::vector<HostChange>& changes);
