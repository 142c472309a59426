#include "app/windowstrangers.h"

#include "app/historylook.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

const QString kWatchStrangersKey = QStringLiteral("strangers/watch");
const QString kAskNamesKey = QStringLiteral("strangers/names");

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
      option_(new QAction(QStringLiteral("&Watch for strangers"), &optionsMenu)),
      namesOption_(new QAction(QStringLiteral("Ask the DNS server for strangers' &names"),
                               &optionsMenu)),
      namerOf_(AskingServer),
      history_(history) {
  option_->setObjectName(QStringLiteral("mOptionsStrangers"));
  option_->setCheckable(true);
  option_->setChecked(false);
  option_->setToolTip(QStringLiteral(
      "Note devices on the local links that the file does not name (needs Keep a history; "
      "sends nothing)"));
  optionsMenu.addAction(option_);
  connect(option_, &QAction::triggered, this, &WindowStrangers::OptionChanged);
  namesOption_->setObjectName(QStringLiteral("mOptionsStrangerNames"));
  namesOption_->setCheckable(true);
  namesOption_->setChecked(true);
  namesOption_->setEnabled(false);
  namesOption_->setToolTip(QStringLiteral(
      "One reverse lookup for each new stranger, asked of the file's DNS server only"));
  optionsMenu.addAction(namesOption_);
  connect(namesOption_, &QAction::triggered, this, &WindowStrangers::NamesOptionChanged);
}

WindowStrangers::~WindowStrangers() = default;

void WindowStrangers::SetSettings(QSettings* settings) {
  settings_ = settings;
  option_->setChecked(settings_ && settings_->value(kWatchStrangersKey, false).toBool());
  namesOption_->setChecked(!settings_ || settings_->value(kAskNamesKey, true).toBool());
  Update();
}

void WindowStrangers::SetSources(SightingSources sources) {
  sources_ = std::move(sources);
  watch_.reset();
  Update();
}

void WindowStrangers::OptionChanged(bool on) {
  if (settings_) settings_->setValue(kWatchStrangersKey, on);
  Update();
}

void WindowStrangers::NamesOptionChanged(bool on) {
  if (settings_) settings_->setValue(kAskNamesKey, on);
}

void WindowStrangers::Update() {
  namesOption_->setEnabled(option_->isChecked());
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

std::optional<std::vector<HostChange>> WindowStrangers::Record(
    const std::string& descriptionFile, const TComputers& hosts,
    std::chrono::milliseconds within, HistoryTime started, const CardMaker& makerOf,
    const std::string& dnsServer, const OutboxLetters& letters) {
  if (!watch_ || descriptionFile.empty()) return std::nullopt;
  const StrangerNamer nameOf =
      namesOption_->isChecked() && namerOf_ ? namerOf_(dnsServer) : StrangerNamer();
  return history_.RecordSightings(descriptionFile, hosts, watch_->Take(within), started, makerOf,
                                  letters, nameOf);
}

std::string WindowStrangers::TakeListeningNote() { return std::exchange(listeningNote_, {}); }
