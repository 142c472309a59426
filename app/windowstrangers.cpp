#include "app/windowstrangers.h"

#include "app/historylook.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Each option of the watch: its entry in the Options menu and where it is remembered.
struct OptionEntry {
  const char* text;
  const char* objectName;
  const char* key;
  bool atFirstStart;
  const char* toolTip;
};

const OptionEntry kWatch{
    "&Watch for strangers", "mOptionsStrangers", "strangers/watch", false,
    "Note devices on the local links that the file does not name (needs Keep a history; "
    "sends nothing)"};
const OptionEntry kAskNames{
    "Ask the &DNS server for strangers' names", "mOptionsStrangerNames", "strangers/names", true,
    "One reverse lookup for each new stranger, asked of the file's DNS server only"};
const OptionEntry kLeaveOutRandomised{
    "&Leave out randomised addresses", "mOptionsStrangerRandomised",
    "strangers/leaveOutRandomised", false,
    "Devices whose MAC address is made up (as phones make them) are listed but never announced"};

// Days away before a device is announced new again, as lanterix-check --away-days.
const QString kAwayDaysKey = QStringLiteral("strangers/awayDays");
const int kDefaultAwayDays =
    static_cast<int>(std::chrono::duration_cast<std::chrono::days>(StrangerRules{}.awayBeforeNew).count());

QAction* AddOption(QMenu& menu, const OptionEntry& entry) {
  QAction* option = new QAction(QString::fromUtf8(entry.text), &menu);
  option->setObjectName(QString::fromUtf8(entry.objectName));
  option->setCheckable(true);
  option->setChecked(entry.atFirstStart);
  option->setToolTip(QString::fromUtf8(entry.toolTip));
  menu.addAction(option);
  return option;
}

StrangerNamer AskingServer(const std::string& dnsServer) {
  const std::optional<DnsServerAddress> server = DnsServerOf(dnsServer);
  if (!server) return {};
  return [server = *server](const std::vector<std::string>& addresses) {
    return AskReverseNames(server, addresses);
  };
}

}  // namespace

WindowStrangers::WindowStrangers(QMenu& optionsMenu, WindowHistory& history, QObject* parent)
    : QObject(parent),
      option_(AddOption(optionsMenu, kWatch)),
      namesOption_(AddOption(optionsMenu, kAskNames)),
      randomisedOption_(AddOption(optionsMenu, kLeaveOutRandomised)),
      awayOption_(optionsMenu.addAction(QString())),
      awayDays_(kDefaultAwayDays),
      namerOf_(AskingServer),
      history_(history) {
  awayOption_->setObjectName(QStringLiteral("mOptionsStrangerAwayDays"));
  awayOption_->setToolTip(
      QStringLiteral("A device that comes back after being away longer is announced again"));
  connect(awayOption_, &QAction::triggered, this, &WindowStrangers::AskAwayDays);
  ShowAwayDays();
  connect(option_, &QAction::triggered, this, [this](bool on) {
    Remember(kWatch.key, on);
    Update();
  });
  connect(namesOption_, &QAction::triggered, this, [this](bool on) { Remember(kAskNames.key, on); });
  connect(randomisedOption_, &QAction::triggered, this,
          [this](bool on) { Remember(kLeaveOutRandomised.key, on); });
  Update();
}

WindowStrangers::~WindowStrangers() {
  // The lookup gives up within a few seconds; its answers go with the window.
  if (asking_) asking_->wait();
}

void WindowStrangers::SetSettings(QSettings* settings) {
  settings_ = settings;
  const auto restore = [this](QAction* option, const OptionEntry& entry) {
    option->setChecked(settings_ ? settings_->value(QString::fromUtf8(entry.key),
                                                    entry.atFirstStart).toBool()
                                 : entry.atFirstStart);
  };
  restore(option_, kWatch);
  restore(namesOption_, kAskNames);
  restore(randomisedOption_, kLeaveOutRandomised);
  const int days = settings_ ? settings_->value(kAwayDaysKey, kDefaultAwayDays).toInt() : kDefaultAwayDays;
  awayDays_ = std::clamp(days, 1, kLongestAwayDays);
  ShowAwayDays();
  Update();
}

void WindowStrangers::SetAwayDays(int days) {
  awayDays_ = std::clamp(days, 1, kLongestAwayDays);
  if (settings_) settings_->setValue(kAwayDaysKey, awayDays_);
  ShowAwayDays();
}

void WindowStrangers::AskAwayDays() {
  bool ok = false;
  const int days = QInputDialog::getInt(
      qobject_cast<QWidget*>(parent()), QStringLiteral("Strangers"),
      QStringLiteral("A device seen again after being away longer than this is announced as "
                     "new again (days):"),
      awayDays_, 1, kLongestAwayDays, 1, &ok);
  if (ok) SetAwayDays(days);
}

void WindowStrangers::ShowAwayDays() {
  awayOption_->setText(awayDays_ == 1 ? QStringLiteral("New again after 1 day &away...")
                                      : QStringLiteral("New again after %1 days &away...").arg(awayDays_));
}

void WindowStrangers::SetSources(SightingSources sources) {
  sources_ = std::move(sources);
  watch_.reset();
  Update();
}

void WindowStrangers::Remember(const char* key, bool on) {
  if (settings_) settings_->setValue(QString::fromUtf8(key), on);
}

void WindowStrangers::Update() {
  namesOption_->setEnabled(option_->isChecked());
  randomisedOption_->setEnabled(option_->isChecked());
  awayOption_->setEnabled(option_->isChecked());
  const bool watching = option_->isChecked() && history_.IsKept();
  if (!watching) {
    watch_.reset();
    return;
  }
  if (watch_) return;
  watch_ = std::make_unique<StrangerWatch>(true, sources_);
  connect(watch_.get(), &StrangerWatch::heard, this, &WindowStrangers::heard);
  listeningNote_ = watch_->WhyNotListening().empty()
                       ? std::string()
                       : "Strangers are seen only in the neighbour table of each check: " +
                             watch_->WhyNotListening();
}

void WindowStrangers::Record(const std::string& descriptionFile, const TComputers& hosts,
                             std::chrono::milliseconds within, HistoryTime started,
                             const CardMaker& makerOf, const std::string& dnsServer,
                             const OutboxLetters& letters, Recorded done) {
  if (!watch_ || descriptionFile.empty()) {
    done(std::nullopt);
    return;
  }
  Waiting record{descriptionFile, hosts, watch_->Take(within), started, makerOf, {}, {}, letters,
                 std::move(done)};
  if (namesOption_->isChecked() && namerOf_) record.nameOf = namerOf_(dnsServer);
  record.rules.leaveOutRandomised = randomisedOption_->isChecked();
  record.rules.awayBeforeNew = std::chrono::days(awayDays_);
  waiting_.push_back(std::move(record));
  RecordWaiting();
}

void WindowStrangers::RecordWaiting() {
  while (!asking_ && !waiting_.empty()) {
    Waiting& next = waiting_.front();
    if (next.nameOf) {
      // Asked once: after the answers (or none) the record goes ahead with what they gave.
      StrangerNamer ask = std::exchange(next.nameOf, {});
      std::vector<std::string> addresses = history_.StrangerAddressesToName(
          next.descriptionFile, next.hosts, next.sightings, next.started);
      if (!addresses.empty()) {
        auto answers = std::make_shared<std::vector<ReverseName>>();
        asking_.reset(QThread::create([answers, addresses, ask = std::move(ask)] {
          *answers = ask(addresses);
        }));
        connect(asking_.get(), &QThread::finished, this,
                [this, answers, addresses = std::move(addresses)]() mutable {
                  // Taken before the thread (and with it this connection) goes.
                  waiting_.front().nameOf = AnsweredNamer(std::move(addresses), std::move(*answers));
                  asking_->wait();  // finished is told just before the thread ends
                  asking_.reset();
                  RecordFirst();
                  RecordWaiting();
                });
        asking_->start();
        return;
      }
    }
    RecordFirst();
  }
}

void WindowStrangers::RecordFirst() {
  Waiting record = std::move(waiting_.front());
  waiting_.pop_front();
  record.done(history_.RecordSightings(record.descriptionFile, record.hosts, record.sightings,
                                       record.started, record.rules, record.makerOf,
                                       record.letters, record.nameOf));
}

std::string WindowStrangers::TakeListeningNote() { return std::exchange(listeningNote_, {}); }
