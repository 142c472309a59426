#pragma once

#include "notify/channel.h"
#include "notify/quiethours.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::chrono::seconds kDefaultGathering{30};
inline constexpr std::chrono::seconds kFirstRetryWait{30};

/// A notifications file read: where messages go and what they tell.
struct NotificationSettings {
  std::vector<Channel> channels;
  /// Hosts (names or addresses) that others are reached through: when one goes with
  /// others, the message says it went first and the others with it.
  std::vector<std::string> via;
  /// The hosts (names or addresses) whose changes are announced; empty: every host.
  std::vector<std::string> hosts;
  std::optional<QuietHours> quietHours;
  /// Changes within this time of the first join one message (under --watch and the
  /// window's repeated check).
  std::chrono::seconds gathering = kDefaultGathering;
  /// The wait before a channel that failed is tried again, doubled with every further
  /// failure up to an hour.
  std::chrono::seconds firstRetry = kFirstRetryWait;

  bool HoldsSecret() const;
};

/// A notifications file that cannot be used; the message names the file, and the line
/// where the fault is, and never repeats a secret.
class NotificationsFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Reads the text of a notifications file named file (for messages). One channel a line
/// (ParseChannel), or a setting NAME=VALUE: via=HOST[,HOST...], hosts=HOST[,HOST...],
/// quiet-hours=HH:MM-HH:MM, gather=SECONDS (0 to 3600), retry=SECONDS (1 to 3600). Blank lines and lines starting
/// with # are left out.
NotificationSettings ParseNotifications(std::string_view text, const std::string& file);

/// Reads the notifications file at path. A file that holds a secret is refused unless its
/// owner alone may read it (ReadSecret).
NotificationSettings ReadNotificationsFile(const std::string& path);

/// Replaces the notifications file at path with text as a secret file (WriteSecretFile):
/// atomically, readable and writable by its owner only from its first byte on; makes its
/// folder (for its owner only) when missing. Throws NotificationsFileError; the file is
/// then as it was.
void WriteNotificationsFile(const std::string& path, const std::string& text);

/// The user's notifications file: $XDG_CONFIG_HOME/lanterix/notifications, or
/// ~/.config/lanterix/notifications.
std::string DefaultNotificationsPath();
