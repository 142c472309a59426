#include "cli/notifyoptions.h"

#include "cli/options.h"

std::string TakeNotifyOption(int code, const char* value, NotifyChoices& choices) {
  switch (code) {
    case kNotifyTestOption:
      choices.test = true;
      return {};
    case kNotifyFileOption:
      if (value == nullptr || *value == '\0') return "--notify-file takes a file name, not ''";
      choices.file = value;
      return {};
    default:
      return "unknown notification option";
  }
}

std::string CheckNotifyChoices(const CheckOptions& options) {
  if (options.notify.file && !options.notify.test)
    return "--notify-file goes with --notify-test";
  if (!options.notify.test) return {};
  if (!options.file.empty() || !options.addresses.empty())
    return "--notify-test sends a test message and checks nothing: it takes no description "
           "file or address";
  return {};
}

std::string NotifyUsageText() {
  return R"(
Notifications (one message per channel for all the changes of a check):
      --notify-test       send a test message to every channel of the
                          notifications file, print each one's result, and exit
      --notify-file=FILE  the notifications file (default:
                          $XDG_CONFIG_HOME/lanterix/notifications, or
                          ~/.config/lanterix/notifications): one channel a line,
                          ntfy://HOST/TOPIC or ntfys:// [token=TOKEN],
                          gotify://HOST/TOKEN or gotifys://, http(s)://URL (a
                          JSON webhook) [token=TOKEN], smtp://USER@HOST:PORT/
                          ?to=ADDRESS [password=PASSWORD] or smtps://; a file
                          that holds a token or password must be readable by
                          its owner only
)";
}
