#include "history/notices.h"

#include "history/changekind.h"
#include "model/macaddress.h"

NoticeRound NoticeRoundOf(const std::vector<HostChange>& changes, const std::string& title,
                          const std::string& dnsServer, HistoryTime started) {
  NoticeRound round{title, dnsServer, started, {}};
  for (const HostChange& change : changes) {
    round.changes.push_back({std::string(ChangeKindWord(change.kind)),
                             change.name,
                             change.address,
                             change.at,
                             change.since,
                             MacAddressInColonForm(change.macAddress),
                             change.dnsName});
  }
  return round;
}
