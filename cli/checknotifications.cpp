#include "cli/checknotifications.h"

#include "cli/diagnostics.h"
#include "history/historyerror.h"
#include "history/noticeoutbox.h"
#include "history/notices.h"
#include "notify/notificationsfile.h"
#include "notify/notifier.h"

CheckNotifications::CheckNotifications(const NotifyChoices& choices, bool repeated,
                                       std::shared_ptr<ISender> sender,
                                       const std::optional<std::string>& historyPath) {
  NotificationSettings settings;
  if (choices.file) settings = ReadNotificationsFile(*choices.file);
  for (const std::string& url : choices.urls) settings.channels.push_back(*ParseChannel(url).channel);
  DeliveryRules rules;
  rules.gather = repeated;
  rules.gathering = settings.gathering;
  rules.firstRetry = settings.firstRetry;
  rules.quietHours = choices.quietHours ? choices.quietHours : settings.quietHours;
  if (choices.pause) rules.pausedUntil = std::chrono::system_clock::now() + *choices.pause;
  const Notifier::Tell tell = [](const std::string& channel, const std::string& failure) {
    Complain(channel + (failure.empty() ? ": sent again" : ": not sent: " + failure));
  };
  if (historyPath) {
    try {
      notifier_ = std::make_unique<Notifier>(settings, rules, sender, tell,
                                             std::make_shared<HistoryOutbox>(*historyPath));
      outbox_ = true;
      return;
    } catch (const HistoryError& error) {
      Complain(std::string(error.what()) + "; messages wait only while the program runs");
    }
  }
  notifier_ = std::make_unique<Notifier>(std::move(settings), rules, std::move(sender), tell);
}

CheckNotifications::~CheckNotifications() = default;

OutboxLetters CheckNotifications::Letters(const std::string& title, const std::string& dnsServer,
                                          HistoryTime started) const {
  if (!outbox_) return {};
  return [this, title, dnsServer, started](const std::vector<HostChange>& changes) {
    return notifier_->Letters(NoticeRoundOf(changes, title, dnsServer, started));
  };
}

void CheckNotifications::Announce(const std::vector<HostChange>& changes, const std::string& title,
                                  const std::string& dnsServer, HistoryTime started) {
  if (!outbox_) {
    notifier_->Announce(NoticeRoundOf(changes, title, dnsServer, started));
    return;
  }
  try {
    notifier_->Collect();
  } catch (const HistoryError& error) {
    // They wait in the outbox: the next check, or the next run, takes them up.
    Complain(std::string(error.what()) + "; the messages wait in it");
  }
}

bool CheckNotifications::Idle() const { return notifier_->Idle(); }

void CheckNotifications::ReportUnsent() const {
  for (const std::string& channel : notifier_->Unsent())
    Complain(channel + (outbox_ ? ": messages about changes wait in the history's outbox for the next run"
                                : ": a message about changes was not sent before the program ended"));
}
