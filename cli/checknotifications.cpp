#include "cli/checknotifications.h"

#include "cli/diagnostics.h"
#include "model/macaddress.h"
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
                                         [](const std::string& line) { Complain(line); });
}

CheckNotifications::~CheckNotifications() = default;

void CheckNotifications::Announce(const std::vector<HostChange>& changes, const std::string& title,
                                  const std::string& dnsServer, HistoryTime started) {
  NoticeRound round{title, dnsServer, started, {}};
  for (const HostChange& change : changes) round.changes.push_back(NoticeOf(change));
  notifier_->Announce(round);
}

bool CheckNotifications::Idle() const { return notifier_->Idle(); }

NoticeChange NoticeOf(const HostChange& change) {
  return {change.kind == HostChange::Kind::Came ? "came" : "went",
          change.name,
          change.address,
          change.at,
          change.since,
          MacAddressInColonForm(change.macAddress),
          change.dnsName};
}
