#include "history/hostupdate.h"

#include <algorithm>

namespace {

std::optional<Announcement> UpdatePresence(HostMemory& host, bool presentNow, bool firstCheck,
                                           HistoryTime at, int missesBeforeGone) {
  if (presentNow) {
    const bool wasCounted = host.present;
    const HistoryTime absentSince = host.absentSince.value_or(at);
    host.present = true;
    host.missedChecks = 0;
    host.absentSince.reset();
    host.lastPresent = at;
    if (wasCounted || firstCheck) return std::nullopt;
    return Announcement{ChangeKind::Came, absentSince};
  }
  if (host.missedChecks++ == 0) host.absentSince = at;
  if (!host.present || host.missedChecks < missesBeforeGone) return std::nullopt;
  host.present = false;
  return Announcement{ChangeKind::Went, *host.absentSince};
}

}  // namespace

std::optional<Announcement> UpdateHost(HostMemory& host, const HostObservation& seen,
                                       HistoryTime at, bool firstCheck, int missesBeforeGone) {
  host.name = seen.name;
  if (!seen.macAddress.empty()) {
    host.macAddress = seen.macAddress;
    host.macSeen = at;
  }
  if (!seen.dnsName.empty()) host.dnsName = seen.dnsName;
  host.lastChecked = at;
  // A clock set back checks it earlier than ever before.
  host.firstSeen = std::min(host.firstSeen, at);
  if (seen.state != host.state) {
    host.state = seen.state;
    host.stateSince = at;
  }
  return UpdatePresence(host, seen.present, firstCheck, at, missesBeforeGone);
}
