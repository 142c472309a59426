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

std::optional<Announcement> UpdateSteadiness(HostMemory& host, const HostObservation& seen,
                                             HistoryTime at, int checksBeforeUnsteady,
                                             double threshold) {
  if (!seen.replies || seen.replies->Received() == 0) return std::nullopt;
  if (!LosesAtOrAbove(*seen.replies, threshold)) {
    const std::optional<HistoryTime> since = host.lossySince;
    const bool wasUnsteady = host.unsteady;
    host.lossyChecks = 0;
    host.lossySince.reset();
    host.unsteady = false;
    if (!wasUnsteady) return std::nullopt;
    return Announcement{ChangeKind::Steady, since.value_or(at)};
  }
  if (host.lossyChecks++ == 0) host.lossySince = at;
  if (host.unsteady || host.lossyChecks < checksBeforeUnsteady) return std::nullopt;
  host.unsteady = true;
  return Announcement{ChangeKind::Unsteady, host.lossySince.value_or(at)};
}
