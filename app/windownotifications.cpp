#include "app/windownotifications.h"

#include "app/messageboxes.h"
#include "app/notificationsdialog.h"
#include "history/historyerror.h"
#include "history/noticeoutbox.h"
#include "history/notices.h"
#include "notify/notificationsfile.h"
#include "notify/notifier.h"
#include "notify/sender.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace {

// What Options > Pause notifications mutes them for.
constexpr std::chrono::hours kPause{1};

NoticeTime NoticeTimeOf(const QDateTime& time) {
  return NoticeTime{} + std::chrono::milliseconds(time.toMSecsSinceEpoch());
}

}  // namespace

WindowNotifications::WindowNotifications(QMenu& optionsMenu, MessageBoxes& boxes, QWidget& window)
    : QObject(&window),
      edit_(new QAction(QStringLiteral("&Notifications..."), &optionsMenu)),
      pause_(new QAction(QStringLiteral("&Pause notifications for an hour"), &optionsMenu)),
      boxes_(boxes),
      window_(window),
      makeSender_([] { return std::make_shared<CurlSender>(); }) {
  edit_->setObjectName(QStringLiteral("mOptionsNotifications"));
  edit_->setToolTip(QStringLiteral("Where messages about hosts that come and go are sent"));
  pause_->setObjectName(QStringLiteral("mOptionsPauseNotifications"));
  pause_->setCheckable(true);
  optionsMenu.addAction(edit_);
  optionsMenu.addAction(pause_);
  connect(edit_, &QAction::triggered, this, &WindowNotifications::EditNotifications);
  connect(pause_, &QAction::triggered, this, &WindowNotifications::PauseToggled);
  pauseEnd_.setSingleShot(true);
  connect(&pauseEnd_, &QTimer::timeout, this, [this] {
    pause_->setChecked(false);
    PauseToggled(false);
  });
}

WindowNotifications::~WindowNotifications() = default;

void WindowNotifications::SetFile(std::optional<std::string> path) {
  path_ = std::move(path);
  notifier_.reset();
  loaded_ = false;
}

void WindowNotifications::SetHistoryFile(std::optional<std::string> path) {
  if (path == historyFile_) return;
  historyFile_ = std::move(path);
  notifier_.reset();
  loaded_ = false;
}

void WindowNotifications::SetSenderMaker(SenderMaker makeSender) {
  makeSender_ = std::move(makeSender);
  notifier_.reset();
  loaded_ = false;
}

Notifier* WindowNotifications::CurrentNotifier() {
  // A file changed by hand since it was read is read again.
  const QFileInfo file(path_ ? QString::fromStdString(*path_) : QString());
  const std::optional<QDateTime> changed =
      file.exists() ? std::optional(file.lastModified()) : std::nullopt;
  if (loaded_ && changed == fileChanged_) return notifier_.get();
  notifier_.reset();
  loaded_ = true;
  fileChanged_ = changed;
  if (!path_ || !changed) return nullptr;  // none written: nothing to send
  NotificationSettings settings;
  try {
    settings = ReadNotificationsFile(*path_);
    lastRefusal_.clear();
  } catch (const NotificationsFileError& error) {
    // Said once per reason; the file is read again when it changes.
    if (error.what() != lastRefusal_) {
      lastRefusal_ = error.what();
      boxes_.Show(MessageKind::Warning, "Notifications",
                  std::string(error.what()) +
                      "\n\nNo notifications are sent until it is mended (Options > Notifications...).");
    }
    return nullptr;
  }
  // The window's own tray notice tells every change already.
  std::erase_if(settings.channels,
                [](const Channel& channel) { return channel.kind == ChannelKind::Desktop; });
  if (settings.channels.empty()) return nullptr;
  DeliveryRules rules;
  rules.gathering = settings.gathering;
  rules.firstRetry = settings.firstRetry;
  rules.quietHours = settings.quietHours;
  const Notifier::Tell tell = [this](const std::string& channel, const std::string& failure) {
    QMetaObject::invokeMethod(
        this, [this, channel = QString::fromStdString(channel),
               failure = QString::fromStdString(failure)] { Told(channel, failure); },
        Qt::QueuedConnection);
  };
  outbox_ = false;
  if (historyFile_) {
    try {
      notifier_ = std::make_unique<Notifier>(settings, rules, makeSender_(), tell,
                                             std::make_shared<HistoryOutbox>(*historyFile_));
      outbox_ = true;
    } catch (const HistoryError&) {
      // The history's own message box tells what is wrong with the file.
    }
  }
  if (!notifier_) notifier_ = std::make_unique<Notifier>(std::move(settings), rules, makeSender_(), tell);
  if (pausedUntil_) notifier_->PauseUntil(NoticeTimeOf(*pausedUntil_));
  return notifier_.get();
}

void WindowNotifications::Announce(const std::vector<HostChange>& changes, const std::string& title,
                                   const std::string& dnsServer, HistoryTime started,
                                   bool repeated) {
  Notifier* notifier = CurrentNotifier();
  if (!notifier || changes.empty()) return;
  notifier->SetGathering(repeated);
  if (!outbox_) {
    notifier->Announce(NoticeRoundOf(changes, title, dnsServer, started));
    return;
  }
  try {
    notifier->Collect();
  } catch (const HistoryError&) {
    // They wait in the outbox for the next check.
  }
}

OutboxLetters WindowNotifications::Letters(const std::string& title, const std::string& dnsServer,
                                           HistoryTime started) {
  Notifier* notifier = CurrentNotifier();
  if (!notifier || !outbox_) return {};
  return [notifier, title, dnsServer, started](const std::vector<HostChange>& changes) {
    return notifier->Letters(NoticeRoundOf(changes, title, dnsServer, started));
  };
}

void WindowNotifications::PauseToggled(bool paused) {
  pausedUntil_.reset();
  pauseEnd_.stop();
  if (paused) {
    pausedUntil_ = QDateTime::currentDateTime().addSecs(std::chrono::seconds(kPause).count());
    pauseEnd_.start(kPause);
  }
  if (notifier_)
    notifier_->PauseUntil(paused ? NoticeTimeOf(*pausedUntil_) : std::chrono::system_clock::now());
  emit statusChanged();
}

void WindowNotifications::Told(const QString& channel, const QString& failure) {
  if (failure.isEmpty()) {
    troubles_.erase(channel);
  } else {
    troubles_[channel] = failure;
  }
  emit statusChanged();
}

QString WindowNotifications::Status() const {
  QString status;
  if (pausedUntil_) status += " Notifications paused until " + pausedUntil_->toString(QStringLiteral("HH:mm")) + ".";
  for (const auto& [channel, failure] : troubles_) status += " " + channel + ": not sent: " + failure + ".";
  return status;
}

void WindowNotifications::EditNotifications() {
  if (!path_) return;
  auto* dialog = new NotificationsDialog(*path_, makeSender_(), desktop_, &window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Saved: read again at the next check.
  connect(dialog, &QDialog::accepted, this, [this] {
    notifier_.reset();
    loaded_ = false;
  });
  dialog->open();
}
