#include "cli/notifytest.h"

#include "cli/diagnostics.h"
#include "notify/message.h"
#include "notify/notificationsfile.h"
#include "notify/sender.h"

#include <cstdio>
#include <future>
#include <vector>

int RunNotifyTest(const NotifyChoices& choices, std::shared_ptr<ISender> sender) {
  const std::string path = choices.file.value_or(DefaultNotificationsPath());
  NotificationSettings settings;
  try {
    settings = ReadNotificationsFile(path);
  } catch (const NotificationsFileError& error) {
    Complain(error.what());
    return kExitTrouble;
  }
  if (settings.channels.empty()) {
    Complain(path + ": names no channel");
    return kExitTrouble;
  }
  const Message message = TestMessage("lanterix-check on " + ThisMachineName());
  // Every channel at once: one that never answers costs its time limit, not the others'.
  std::vector<std::future<SendOutcome>> outcomes;
  for (const Channel& channel : settings.channels)
    outcomes.push_back(std::async(std::launch::async,
                                  [&sender, &channel, &message] { return sender->Send(channel, message); }));
  int status = 0;
  for (std::size_t n = 0; n < outcomes.size(); ++n) {
    const SendOutcome outcome = outcomes[n].get();
    const std::string line = settings.channels[n].shown +
                             (outcome.sent ? ": sent\n" : ": not sent: " + outcome.error + "\n");
    std::fputs(line.c_str(), stdout);
    if (!outcome.sent) status = 1;
  }
  std::fflush(stdout);
  return status;
}
