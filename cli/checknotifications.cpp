#include "cli/checknotifications.h"

#include "cli/diagnostics.h"
#include "history/notices.h"
#include "notify/notificationsfile.h"
#include "notify/notifier.h"

CheckNotifications::CheckNotifications(const NotifyChoices& choices, bool repeated,
                                       std::shared_ptr<ISender> sender) {
  NotificationSettings settings;
  if (choices.file) settings = ReadNotificationsFile(*choices.file);
  for (const std::string& url : choices.urls) settings.channels.push_back(*ParseChannel(url).channel);
  DeliveryRules rules;
  rules.gather = repeated;
  rules.gathering = settings.gathering;
  rules.quietHours = choices.quietHours ? choices.quietHours : settings.quietHours;
  if (choices.pause) rules.pausedUntil = std::chrono::system_clock::now() + *choices.pause;
  notifier_ = std::make_unique<Notifier>(std::move(settings), rules, std::move(sender),
                                         [](const std::string& channel, const std::string& failure) {
                                           Complain(channel + (failure.empty() ? ": sent again"
                                                                               : ": not sent: " + failure));
                                         });
}

CheckNotifications::~CheckNotifications() = default;

void CheckNotifications::Announce(const std::vector<HostChange>& changes, const std::string& title,
                                  const std::string& dnsServer, HistoryTime started) {
  notifier_->Announce(NoticeRoundOf(changes, title, dnsServer, started));
}

bool CheckNotifications::Idle() const { return notifier_->Idle(); }

void CheckNotifications::ReportUnsent() const {
  for (const std::string& channel : notifier_->Unsent())
    Complain(channel + ": a message about changes was not sent before the program ended");
}
