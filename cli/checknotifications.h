#pragma once

#include "cli/notifyoptions.h"
#include "history/historyrecords.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class ISender;
class Notifier;

/// lanterix-check's notifications (--notify, --notify-file): the comings and goings the
/// history announces for each check, one message per channel, gathered under --watch.
/// What could not be sent is said on standard error, once per run of failures.
class CheckNotifications {
public:
  /// Reads the notifications file and the channels of --notify; throws
  /// NotificationsFileError for a file that cannot be used.
  CheckNotifications(const NotifyChoices& choices, bool repeated, std::shared_ptr<ISender> sender);
  ~CheckNotifications();

  /// Hands on the changes a check of the network titled title announced; dnsServer: its
  /// address; started: when the check began.
  void Announce(const std::vector<HostChange>& changes, const std::string& title,
                const std::string& dnsServer, HistoryTime started);
  /// Whether nothing waits to be sent now or is being sent.
  bool Idle() const;
  /// Says on standard error which channels still have a message that will not be sent,
  /// since the program ends.
  void ReportUnsent() const;

private:
  std::unique_ptr<Notifier> notifier_;
};
