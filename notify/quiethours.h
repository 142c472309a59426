#pragma once

#include "notify/notice.h"

#include <optional>
#include <string>
#include <string_view>

/// A stretch of every day, in local time, in which messages are held; they go out as one
/// digest when it ends. It may run past midnight (22:00-07:00).
struct QuietHours {
  int startMinute = 0;  ///< minutes after local midnight, 0 to 1439
  int endMinute = 0;    ///< the first minute after it; never equal to startMinute
};

/// "HH:MM-HH:MM" read, or nullopt when the text is no such stretch (or starts and ends
/// at the same minute).
std::optional<QuietHours> ParseQuietHours(std::string_view text);

/// "22:00-07:00".
std::string QuietHoursText(const QuietHours& quiet);

/// Whether time falls within the quiet hours of its local day.
bool IsQuiet(const QuietHours& quiet, NoticeTime time);

/// The first moment after time at which the quiet hours end (the next local end minute),
/// whether or not time lies within them.
NoticeTime QuietEnd(const QuietHours& quiet, NoticeTime time);
