#include "app/windowstrangers.h"

#include "app/historylook.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

const QString kWatchStrangersKey = QStringLiteral("strangers/watch");

}  // namespace

WindowStrangers::WindowStrangers(QMenu& optionsMenu, WindowHistory& history, QObject* parent)
    : QObject(parent),
      option_(new QAction(QStringLiteral("&Watch for strangers"), &optionsMenu)),
      history_(history) {
  option_->setObjectName(QStringLiteral("mOptionsStrangers"));
  option_->setCheckable(true);
  option_->setChecked(false);
  option_->setToolTip(QStringLiteral(
      "Note devices on the local links that the file does not name (needs Keep a history; "
      "sends nothing)"));
  optionsMenu.addAction(option_);
  connect(option_, &QAction::triggered, this, &WindowStrangers::OptionChanged);
}

WindowStrangers::~WindowStrangers() = default;

void WindowStrangers::SetSettings(QSettings* settings) {
  settings_ = settings;
  option_->setChecked(settings_ && settings_->value(kWatchStrangersKey, false).toBool());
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

void WindowStrangers::Update() {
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
    const OutboxLetters& letters) {
  if (!watch_ || descriptionFile.empty()) return std::nullopt;
  return history_.RecordSightings(descriptionFile, hosts, watch_->Take(within), started, makerOf,
                                  letters);
}

std::string WindowStrangers::TakeListeningNote() { return std::exchange(listeningNote_, {}); }
