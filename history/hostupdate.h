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
/// Brings host's steadiness up to the check that started at time at and found it as seen:
/// a check in which it answered but lost at least threshold of its requests counts toward
/// its being unsteady, which it becomes at the checksBeforeUnsteady-th in a row; the
/// first check in which it answered and lost less makes an unsteady host steady again.
/// A check without any reply (or without a ping run) changes neither: a host that never
/// answers ping is never unsteady. Returns what to announce.
std::optional<Announcement> UpdateSteadiness(HostMemory& host, const HostObservation& seen,
                                             HistoryTime at, int checksBeforeUnsteady,
                                             double threshold);

std::optional<Announcement> UpdateHost(HostMemory& host, const HostObservation& seen,
                                       HistoryTime at, bool firstCheck, int missesBeforeGone);
