#pragma once

#include "history/historyrecords.h"

#include <string>

/// How long, as people say it, in at most two units: "40 s", "45 min", "3 h 5 min",
/// "2 d 4 h" (whole units, rounded down).
std::string DurationText(HistoryTime::duration length);

/// An uptime ratio as a percentage with two decimals, rounded down so that 100.00 % means
/// never down: "99.99 %".
std::string UptimePercentText(double ratio);
