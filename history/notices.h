#pragma once

#include "history/historyrecords.h"
#include "notify/notice.h"

#include <string>
#include <vector>

/// The changes a check of the network titled title announced, as the notifications take
/// them; dnsServer: the network's; started: when the check began.
NoticeRound NoticeRoundOf(const std::vector<HostChange>& changes, const std::string& title,
                          const std::string& dnsServer, HistoryTime started);
