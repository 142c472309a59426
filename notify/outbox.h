#pragma once

#include "notify/notice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the rounds wait until they are sent, so that none is lost when the program ends
// before a channel took it: the outbox of the history file, which the check that announced
// a round fills in its own transaction (history/noticeoutbox).

/// A round waiting for one channel, as the outbox keeps it.
struct StoredRound {
  std::int64_t id = 0;  ///< grows with every round put in; the order of sending
  NoticeRound round;
  NoticeTime queued;
};

/// What paces a channel across runs of the programs: its failures in a row, when it may
/// be tried again, when it last took a message.
struct ChannelPace {
  int failures = 0;
  std::optional<NoticeTime> retryAt;
  std::optional<NoticeTime> lastSent;
};

/// The rounds waiting for each channel (known by its URL as shown, secrets masked) and the
/// channels' pace. Called from the notifications' threads; failures throw.
class IOutbox {
public:
  virtual ~IOutbox() = default;
  /// The rounds waiting for channel with an id above afterId, oldest first.
  virtual std::vector<StoredRound> Waiting(const std::string& channel, std::int64_t afterId) = 0;
  virtual ChannelPace Pace(const std::string& channel) = 0;
  /// The rounds ids went out to channel at time: they leave the outbox.
  virtual void Sent(const std::string& channel, const std::vector<std::int64_t>& ids,
                    NoticeTime time) = 0;
  /// The channel failed again: failures in a row, the next try not before retryAt.
  virtual void Failed(const std::string& channel, int failures, NoticeTime retryAt) = 0;
};

/// round as one text for the outbox: a line of the network, one line per change, fields
/// separated by tabs (tabs, line breaks and backslashes escaped), times in milliseconds.
std::string RoundText(const NoticeRound& round);

/// A text of RoundText read back; nullopt when it is none.
std::optional<NoticeRound> RoundFromText(std::string_view text);
