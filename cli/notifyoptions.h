#pragma once

#include "notify/quiethours.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct CheckOptions;

/// The notification options of lanterix-check's command line.
struct NotifyChoices {
  bool test = false;                ///< --notify-test: a test message to every channel
  std::optional<std::string> file;  ///< --notify-file: the notifications file
  std::vector<std::string> urls;    ///< --notify: channels without secrets
  std::optional<QuietHours> quietHours;        ///< --quiet-hours, before the file's
  std::optional<std::chrono::minutes> pause;   ///< --pause: muted this long from the start

  /// Whether the checks send notifications.
  bool Sending() const { return !test && (file || !urls.empty()); }
};

/// getopt_long's values of the notification options.
enum NotifyOptionCode : int {
  kNotifyTestOption = 1300,
  kNotifyFileOption,
  kNotifyOption,
  kQuietHoursOption,
  kPauseOption,
};

/// Takes the value of the option with code into choices; returns the usage error, or an
/// empty text.
std::string TakeNotifyOption(int code, const char* value, NotifyChoices& choices);

/// The usage error of notification options that do not go with the rest of the command
/// line; an empty text when they do.
std::string CheckNotifyChoices(const CheckOptions& options);

/// The notifications' part of --help.
std::string NotifyUsageText();
