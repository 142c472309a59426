#pragma once

#include "history/historyrecords.h"

#include <optional>

/// A coming or going to announce.
struct Announcement {
  ChangeKind kind;
  HistoryTime since;  ///< start of the first check of the absence it begins or ends
};

/// Brings host up to the check that started at time at and found it as seen: its name,
/// latest check, state, the MAC address and DNS name read (none read keeps the last
/// known), and its presence. Returns what to announce: a host goes once it was not
/// present in missesBeforeGone checks in a row, and comes at the first check that finds it
/// present again; a host never found present never goes. In its first check (firstCheck) a
/// present host is counted without an announcement.
std::optional<Announcement> UpdateHost(HostMemory& host, const HostObservation& seen,
                                       HistoryTime at, bool firstCheck, int missesBeforeGone);
