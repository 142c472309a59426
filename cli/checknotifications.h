#pragma once

#include "cli/notifyoptions.h"
#include "history/historyrecords.h"
#include "history/historystore.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ISender;
class Notifier;

/// lanterix-check's notifications (--notify, --notify-file): the comings and goings the
/// history announces for each check, one message per channel, gathered under --watch.
/// The messages wait in the history file's outbox until their channel took them, so that
/// a run that ends first (a single check, a program stopped) leaves them to the next run.
/// What could not be sent is said on standard error, once per run of failures.
class CheckNotifications {
public:
  /// Reads the notifications file and the channels of --notify and takes up what the
  /// outbox of the history file at historyPath holds; throws NotificationsFileError for a
  /// file that cannot be used. A history file whose outbox cannot be used is reported, and
  /// the messages then wait only while the program runs.
  CheckNotifications(const NotifyChoices& choices, bool repeated, std::shared_ptr<ISender> sender,
                     const std::optional<std::string>& historyPath = std::nullopt);
  ~CheckNotifications();

  /// The messages for the outbox about the changes a check of the network titled title
  /// announces (HistoryStore::Record puts them in with the check); dnsServer: its address;
  /// started: when the check began. Nothing without an outbox.
  OutboxLetters Letters(const std::string& title, const std::string& dnsServer,
                        HistoryTime started) const;
  /// Hands on the changes a check announced, after its record: with an outbox, what the
  /// record put in it; without, the changes themselves.
  void Announce(const std::vector<HostChange>& changes, const std::string& title,
                const std::string& dnsServer, HistoryTime started);
  /// Whether nothing waits to be sent now or is being sent.
  bool Idle() const;
  /// Says on standard error which channels still have a message that this run will not
  /// send, since the program ends: kept in the outbox for the next run, or lost without one.
  void ReportUnsent() const;

private:
  std::unique_ptr<Notifier> notifier_;
  bool outbox_ = false;
};
