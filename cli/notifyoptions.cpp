#include "cli/notifyoptions.h"

#include "cli/options.h"
#include "cli/timeargument.h"
#include "notify/channel.h"

std::string TakeNotifyOption(int code, const char* value, NotifyChoices& choices) {
  const std::string text = value ? value : "";
  switch (code) {
    case kNotifyTestOption:
      choices.test = true;
      return {};
    case kNotifyFileOption:
      if (text.empty()) return "--notify-file takes a file name, not ''";
      choices.file = text;
      return {};
    case kNotifyOption: {
      const ChannelParse parsed = ParseChannel(text);
      if (!parsed.channel) return "--notify: " + parsed.error;
      // Every local user reads the command line in the process list.
      if (parsed.channel->HoldsSecret())
        return "--notify takes a channel without a secret (a token, a password, a webhook's "
               "query): put that one in a notifications file (--notify-file)";
      choices.urls.push_back(text);
      return {};
    }
    case kQuietHoursOption:
      choices.quietHours = ParseQuietHours(text);
      if (!choices.quietHours)
        return "--quiet-hours takes a stretch of the day such as 22:00-07:00, not '" + text + "'";
      return {};
    case kPauseOption: {
      const std::optional<TimeArgument> span = ParseTimeArgument(text).time;
      if (!span || span->moment || span->before.count() <= 0)
        return "--pause takes a time such as 30m, 2h or 1d, not '" + text + "'";
      choices.pause = span->before;
      return {};
    }
    default:
      return "unknown notification option";
  }
}

std::string CheckNotifyChoices(const CheckOptions& options) {
  const NotifyChoices& notify = options.notify;
  if (notify.test) {
    if (!options.file.empty() || !options.addresses.empty())
      return "--notify-test sends a test message and checks nothing: it takes no description "
             "file or address";
    if (!notify.urls.empty()) return "--notify-test sends to the notifications file's channels, not --notify's";
    return {};
  }
  const bool anyGiven = notify.file || !notify.urls.empty() || notify.quietHours || notify.pause;
  if (!anyGiven) return {};
  if (!notify.Sending()) return "--quiet-hours and --pause go with --notify or --notify-file";
  // The comings and goings that messages tell are the history's.
  if (!options.history.file || options.history.query != HistoryQuery::None ||
      !options.wake.hosts.empty())
    return std::string(notify.file ? "--notify-file" : "--notify") + " goes with --history and a check";
  return {};
}

std::string NotifyUsageText() {
  return R"(
Notifications (one message per channel for the changes of a check; with --history):
      --notify=URL        send messages to the channel URL, one without a secret:
                          ntfy://HOST/TOPIC (ntfys:// over TLS), an http(s)://
                          JSON webhook, or smtp://HOST:PORT/?to=ADDRESS
      --notify-file=FILE  send messages to the channels of the notifications
                          file FILE: one channel a line, ntfy://HOST/TOPIC or
                          ntfys:// [token=TOKEN], gotify://HOST/TOKEN or
                          gotifys://, http(s)://URL [token=TOKEN], smtp://USER@
                          HOST:PORT/?to=ADDRESS [password=PASSWORD] or smtps://,
                          and settings (via=, hosts=, quiet-hours=, gather=); a
                          file that holds a token or password must be readable
                          by its owner only
      --quiet-hours=HH:MM-HH:MM
                          hold messages within these hours of every day and
                          send them as one message when the hours end
      --pause=DURATION    send no messages for DURATION (30m, 2h, 1d) from now
      --notify-test       send a test message to every channel of the
                          notifications file (--notify-file, default:
                          $XDG_CONFIG_HOME/lanterix/notifications, or
                          ~/.config/lanterix/notifications), print each one's
                          result, and exit
)";
}
