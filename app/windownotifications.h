#pragma once

#include "history/historyrecords.h"
#include "history/historystore.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ISender;
class MessageBoxes;
class Notifier;
class QAction;
class QMenu;
class QWidget;

/// The window's notifications: the hosts that came or went, as the history announces
/// them, to the channels of the user's notifications file (the tray notice is the
/// window's own and always shown). Options > Notifications... edits the file and tests its
/// channels; Options > Pause notifications for an hour mutes them. A file that cannot be
/// used is said in one message box per reason; a channel that failed, and a pause, in the
/// status line. While a history is kept, the messages wait in its outbox until their
/// channel took them, so that what the window could not send before it closed goes out
/// from the next window or lanterix-check run with the same channel.
class WindowNotifications final : public QObject {
  Q_OBJECT

public:
  /// Adds its two entries to optionsMenu; dialogs and boxes open over window.
  WindowNotifications(QMenu& optionsMenu, MessageBoxes& boxes, QWidget& window);
  ~WindowNotifications() override;

  /// The notifications file; none (until told) sends nothing.
  void SetFile(std::optional<std::string> path);
  /// Makes what sends the messages (one for the checks' messages, one for each opening
  /// of the dialog): libcurl, unless a test gives another.
  using SenderMaker = std::function<std::shared_ptr<ISender>()>;
  void SetSenderMaker(SenderMaker makeSender);
  /// How the desktop notice of the dialog's Test is shown (the window's tray notice).
  using DesktopNotice = std::function<bool(const QString&, const QString&)>;
  void SetDesktopNotice(DesktopNotice notice) { desktop_ = std::move(notice); }
  /// The history file whose outbox the messages wait in; none while no history is kept
  /// (they then wait only while the window is open).
  void SetHistoryFile(std::optional<std::string> path);
  /// The messages for the outbox about the changes a check of the network titled title
  /// announces, for WindowHistory::Record to keep with the check; nothing without an
  /// outbox or channels.
  OutboxLetters Letters(const std::string& title, const std::string& dnsServer, HistoryTime started);
  /// Sends what waits in the outbox from an earlier run (a channel that was down, a
  /// window closed before it was sent) without waiting for a check.
  void SendWaiting() { CurrentNotifier(); }
  /// Hands on the changes a check announced (with an outbox: what its record put in);
  /// repeated: the window's repeated check is on, and the changes within the gathering time
  /// join one message.
  void Announce(const std::vector<HostChange>& changes, const std::string& title,
                const std::string& dnsServer, HistoryTime started, bool repeated);
  /// For the status line: " Notifications paused until 11:42." and what could not be
  /// sent; empty when there is nothing to say.
  QString Status() const;
  /// Opens Options > Notifications...
  void EditNotifications();

signals:
  /// Status() changed.
  void statusChanged();

private:
  Notifier* CurrentNotifier();
  void PauseToggled(bool paused);
  void Told(const QString& channel, const QString& failure);

  QAction* edit_;
  QAction* pause_;
  MessageBoxes& boxes_;
  QWidget& window_;
  std::optional<std::string> path_;
  std::optional<std::string> historyFile_;
  bool outbox_ = false;  ///< notifier_ keeps its messages in the history's outbox
  SenderMaker makeSender_;
  DesktopNotice desktop_;
  std::unique_ptr<Notifier> notifier_;
  bool loaded_ = false;  ///< the file was read (notifier_ may still be none)
  std::optional<QDateTime> fileChanged_;  ///< when the file read last had changed
  std::optional<QDateTime> pausedUntil_;
  QTimer pauseEnd_;
  std::map<QString, QString> troubles_;  ///< by channel: why its last message was not sent
  std::string lastRefusal_;
};
