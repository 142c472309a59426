#include "app/historylook.h"

#include "app/localtime.h"
#include "evaluation/checksummary.h"
#include "evaluation/grid.h"
#include "history/historyerror.h"
#include "history/historypath.h"
#include "history/historystore.h"
#include "history/observations.h"
#include "model/secretfile.h"
#include "model/wakepasswords.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTableWidget>

namespace {

const QString kKeepHistoryKey = QStringLiteral("keepHistory");

// Today's times by the clock alone, the last week's with the weekday.
QString When(const QDateTime& time, const QDateTime& now) {
  if (time.date() == now.date()) return time.toString(QStringLiteral("HH:mm"));
  if (time < now && time.daysTo(now) < 7) return time.toString(QStringLiteral("ddd HH:mm"));
  return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString Counted(qint64 count, const QString& one, const QString& many) {
  return count == 1 ? "1 " + one : QString::number(count) + " " + many;
}

QString Span(const QDateTime& from, const QDateTime& to) {
  const qint64 seconds = from.secsTo(to);
  if (seconds < 60) return QStringLiteral("less than a minute");
  if (seconds < 3600) return QString::number(seconds / 60) + " min";
  if (seconds < 86400) return Counted(seconds / 3600, "hour", "hours");
  return Counted(seconds / 86400, "day", "days");
}

}  // namespace

WindowHistory::WindowHistory(QMenu& optionsMenu, MessageBoxes& boxes, QObject* parent)
    : QObject(parent), keep_(new QAction(QStringLiteral("Keep a &history"), &optionsMenu)),
      boxes_(boxes) {
  keep_->setObjectName(QStringLiteral("mOptionsHistory"));
  keep_->setCheckable(true);
  keep_->setChecked(true);
  keep_->setToolTip(QStringLiteral(
      "Remember every check: when each host was last seen, and which came or went"));
  optionsMenu.addAction(keep_);
  connect(keep_, &QAction::triggered, this, &WindowHistory::KeepChanged);
}

WindowHistory::~WindowHistory() = default;

void WindowHistory::SetFile(std::optional<std::string> path) {
  store_.reset();
  path_ = std::move(path);
}

void WindowHistory::SetSettings(QSettings* settings) {
  settings_ = settings;
  if (settings_) keep_->setChecked(settings_->value(kKeepHistoryKey, true).toBool());
}

bool WindowHistory::IsKept() const { return keep_->isChecked() && path_.has_value(); }

void WindowHistory::SetDescriptionFile(const std::string& descriptionFile) {
  network_ = NetworkOfFile(descriptionFile);
}

void WindowHistory::KeepChanged(bool keep) {
  if (settings_) settings_->setValue(kKeepHistoryKey, keep);
  // Turned off, the file is let go at once.
  if (!keep) store_.reset();
  emit keepingChanged();
}

HistoryStore* WindowHistory::Store() {
  if (!store_) store_ = std::make_unique<HistoryStore>(*path_);
  return store_.get();
}

std::optional<std::vector<HostChange>> WindowHistory::Record(const std::string& descriptionFile,
                                                             const TComputers& hosts,
                                                             const HostResults& results,
                                                             HistoryTime started,
                                                             const OutboxLetters& letters) {
  memories_.clear();
  if (!IsKept()) return std::nullopt;
  try {
    HistoryStore& store = *Store();
    store.SetUnsteadyLoss(unsteadyLoss_);
    const std::string network = NetworkOfFile(descriptionFile);
    std::vector<HostChange> changes = store.Record(
        {network, started, std::chrono::system_clock::now(), ObservationsOf(hosts, results)},
        kDefaultMissesBeforeGone, letters);
    for (HostMemory& host : store.LastSeen(network)) memories_.emplace(host.address, std::move(host));
    return changes;
  } catch (const HistoryError& error) {
    ReportUnusable(error.what());
    return std::nullopt;
  }
}

std::optional<std::vector<HostChange>> WindowHistory::RecordSightings(
    const std::string& descriptionFile, const TComputers& hosts,
    const std::vector<Sighting>& sightings, HistoryTime at, const StrangerRules& rules,
    const CardMaker& makerOf, const OutboxLetters& letters, const StrangerNamer& nameOf) {
  if (!IsKept()) return std::nullopt;
  try {
    return RecordStrangerSightings(*Store(), NetworkOfFile(descriptionFile), sightings, hosts, at,
                                   rules, makerOf, letters, nameOf);
  } catch (const HistoryError& error) {
    ReportUnusable(error.what());
    return std::nullopt;
  }
}

std::vector<std::string> WindowHistory::StrangerAddressesToName(
    const std::string& descriptionFile, const TComputers& hosts,
    const std::vector<Sighting>& sightings, HistoryTime at) {
  if (!IsKept()) return {};
  try {
    return ::StrangerAddressesToName(*Store(), NetworkOfFile(descriptionFile), sightings, hosts, at);
  } catch (const HistoryError& error) {
    ReportUnusable(error.what());
    return {};
  }
}

WakeMemory WindowHistory::WakeLookups() {
  WakeMemory memory;
  memory.macAddress = [this](const std::string& address) -> std::optional<std::string> {
    if (!IsKept()) return std::nullopt;
    try {
      return Store()->LastMacAddress(network_, address);
    } catch (const HistoryError&) {
      return std::nullopt;
    }
  };
  // lanterix-check --wake --password-file --history keeps a card's password for the
  // window too, beside the history.
  memory.password = [this](const std::string& mac) -> std::optional<std::string> {
    if (!IsKept()) return std::nullopt;
    try {
      return WakePasswordFile(WakePasswordFileOf(*path_)).Of(mac);
    } catch (const SecretFileError& error) {
      ReportUnusable(std::string(error.what()) + "; the wake goes without a password", "Wake");
      return std::nullopt;
    }
  };
  return memory;
}

void WindowHistory::ReportUnusable(const std::string& reason, const std::string& caption) {
  // Once per file and kind: a repeated check must not bring the box up every minute.
  if (!reportedFiles_.insert(caption + *path_).second) return;
  if (caption != "History") {
    boxes_.Show(MessageKind::Warning, caption, reason + ".");
    return;
  }
  boxes_.Show(MessageKind::Warning, "History",
              reason + ".\n\nThe checks go on and show their results, but are not "
                       "remembered. Options > Keep a history turns the history off.");
}

QString MemoryText(const HostMemory& host, const QDateTime& now) {
  if (host.state == "alive") {
    const QDateTime since = LocalQDateTime(host.stateSince);
    return "alive since " + When(since, now) + " (" + Span(since, now) + ")";
  }
  // Present without answering ping: seen on the local link in its latest check.
  if (host.missedChecks == 0 && host.lastPresent)
    return "seen at " + When(LocalQDateTime(*host.lastPresent), now);
  const QString missed = Counted(host.missedChecks, "check", "checks");
  if (!host.lastPresent) return "never seen (" + missed + ")";
  return "not seen since " + When(LocalQDateTime(*host.lastPresent), now) + " (" + missed + ")";
}

void ShowMemories(QTableWidget& grid, const TComputers& hosts,
                  const std::unordered_map<std::string, HostMemory>& memories,
                  const QDateTime& now) {
  for (int row = 1; row <= kGridHostRows && row <= static_cast<int>(hosts.size()); ++row) {
    const auto found = memories.find(hosts[row - 1].IPAddress);
    QTableWidgetItem* item = grid.item(row - 1, ColState);
    if (found == memories.end() || !item) continue;
    const QString memory = MemoryText(found->second, now);
    item->setToolTip(item->toolTip().isEmpty() ? memory : item->toolTip() + "\n" + memory);
  }
}

namespace {

bool OfStrangers(const HostChange& change) {
  return change.kind == ChangeKind::New || change.kind == ChangeKind::Moved;
}

}  // namespace

std::vector<StatusChange> StatusChangesOf(const std::vector<HostChange>& changes) {
  std::vector<StatusChange> named;
  for (const HostChange& change : changes) {
    if (OfStrangers(change)) continue;
    named.push_back({change.name.empty() ? change.address : change.name, change.address,
                     std::string(ChangeKindWord(change.kind))});
  }
  return named;
}

std::vector<StatusDevice> NewDevicesOf(const std::vector<HostChange>& changes) {
  std::vector<StatusDevice> devices;
  for (const HostChange& change : changes) {
    if (change.kind == ChangeKind::New) devices.push_back({change.address, change.maker});
  }
  return devices;
}

std::vector<StatusChange> MovesOf(const std::vector<HostChange>& changes) {
  std::vector<StatusChange> moves;
  for (const HostChange& change : changes) {
    if (change.kind == ChangeKind::Moved)
      moves.push_back({change.name.empty() ? change.listedAddress : change.name, change.address,
                       std::string(ChangeKindWord(change.kind))});
  }
  return moves;
}

QString ComingsAndGoingsNotice(const std::vector<HostChange>& changes) {
  // The notice the repeated check gave before there was a history, from the changes the
  // history announces.
  TComputers hosts;
  std::vector<StateChange> flips;
  // Unsteady and steady hosts follow, each kind in a sentence of its own.
  std::string unsteady;
  std::string steady;
  for (const HostChange& change : changes) {
    if (OfStrangers(change)) continue;
    const TComputer host{change.address, "", change.name, "", "", ""};
    if (change.kind == ChangeKind::Unsteady || change.kind == ChangeKind::Steady) {
      std::string& list = change.kind == ChangeKind::Unsteady ? unsteady : steady;
      list += (list.empty() ? "" : ", ") + HostName(host);
      continue;
    }
    hosts.push_back(host);
    const bool came = change.kind == ChangeKind::Came;
    flips.push_back(
        {hosts.size() - 1, came ? "dead" : "alive", came ? "alive" : "dead", !came, came});
  }
  std::string text = ComingsAndGoings(hosts, flips);
  for (const auto& [word, list] : {std::pair<const char*, const std::string&>{"Unsteady", unsteady},
                                   {"Steady again", steady}}) {
    if (!list.empty()) text += (text.empty() ? "" : " ") + std::string(word) + ": " + list + ".";
  }
  for (const std::string& sentence : {NewDevicesSentence(NewDevicesOf(changes)),
                                      MovedSentence(MovesOf(changes))}) {
    if (!sentence.empty()) text += (text.empty() ? "" : " ") + sentence;
  }
  return QString::fromStdString(text);
}
