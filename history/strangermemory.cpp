// The history's part of the watch for strangers: the devices on the local links that the
// description file does not name, and the listed hosts' cards seen at other addresses.
#include "history/historystore.h"

#include "history/sqlitedatabase.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

namespace {

std::int64_t MillisOf(HistoryTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

HistoryTime TimeOfMillis(std::int64_t millis) {
  return HistoryTime(std::chrono::duration_cast<HistoryTime::duration>(std::chrono::milliseconds(millis)));
}

bool IsIpv4(const std::string& address) { return address.find(':') == std::string::npos; }

bool IsLinkLocal(const std::string& address) {
  return address.size() > 4 && (address.starts_with("fe8") || address.starts_with("fe9") ||
                                address.starts_with("fea") || address.starts_with("feb")) &&
         address[4] == ':';
}

// The sightings, tidied, but for those at the addresses the file lists.
std::vector<Sighting> Unlisted(const std::vector<Sighting>& sightings,
                               const std::set<std::string>& listed) {
  std::vector<Sighting> unlisted;
  for (const Sighting& sighting : Tidied(sightings)) {
    if (listed.count(sighting.address) == 0) unlisted.push_back(sighting);
  }
  return unlisted;
}

// The sightings of each device, one run of sightings per MAC address (Tidied sorts them).
template <typename EachDevice>
void ForEachDevice(const std::vector<Sighting>& sightings, EachDevice each) {
  for (std::size_t first = 0; first < sightings.size();) {
    std::size_t end = first;
    while (end < sightings.size() && sightings[end].mac == sightings[first].mac) ++end;
    each(std::span(sightings).subspan(first, end - first));
    first = end;
  }
}

}  // namespace

struct HistoryStore::ListedCard {
  std::string address;
  std::string name;
};

// The cards of the hosts the file lists now, by the MAC address last read for them.
std::map<std::string, HistoryStore::ListedCard> HistoryStore::ListedCards(
    std::int64_t network, const std::set<std::string>& listed) const {
  std::map<std::string, ListedCard> cards;
  for (auto [address, name, mac] :
       database_->Prepared("SELECT address, name, mac FROM hosts WHERE network = ?1 AND mac != ''")
           .Bind(network)
           .Rows([](const SqliteStatement& row) {
             return std::tuple{row.Text(0), row.Text(1), row.Text(2)};
           })) {
    const auto card = NormalMacAddress(mac);
    if (card && listed.count(address) > 0) cards[*card] = {address, name};
  }
  return cards;
}

std::vector<Sighting> HistoryStore::StrangersToName(const std::string& network,
                                                    const std::vector<Sighting>& sightings,
                                                    const std::vector<std::string>& listedAddresses,
                                                    HistoryTime askedBefore) const {
  const std::set<std::string> listed(listedAddresses.begin(), listedAddresses.end());
  const std::vector<Sighting> unlisted = Unlisted(sightings, listed);
  const std::optional<std::int64_t> networkId =
      database_->QueryOptionalInteger("SELECT id FROM networks WHERE file = ?1", network);
  std::map<std::string, ListedCard> cards;
  if (networkId) cards = ListedCards(*networkId, listed);
  std::vector<Sighting> toName;
  ForEachDevice(unlisted, [&](std::span<const Sighting> device) {
    const std::string& mac = device.front().mac;
    if (cards.count(mac) > 0) return;
    if (networkId) {
      SqliteStatement& query = database_->Prepared(
          "SELECT dns = '' AND (dns_asked IS NULL OR dns_asked < ?3) FROM devices "
          "WHERE network = ?1 AND mac = ?2");
      query.Bind(*networkId, mac, MillisOf(askedBefore));
      const bool known = query.Step();
      const bool ask = !known || query.Integer(0) != 0;
      query.Reset();
      if (!ask) return;
    }
    const auto ipv4 = std::find_if(device.begin(), device.end(),
                                   [](const Sighting& s) { return IsIpv4(s.address); });
    const auto ipv6 = std::find_if(device.begin(), device.end(),
                                   [](const Sighting& s) { return !IsLinkLocal(s.address); });
    if (ipv4 != device.end())
      toName.push_back(*ipv4);
    else if (ipv6 != device.end())
      toName.push_back(*ipv6);
  });
  return toName;
}

std::vector<HostChange> HistoryStore::RecordSightings(const std::string& network,
                                                      const std::vector<Sighting>& sightings,
                                                      const std::vector<std::string>& listedAddresses,
                                                      HistoryTime at, const StrangerRules& rules,
                                                      const OutboxLetters& letters) {
  const std::set<std::string> listed(listedAddresses.begin(), listedAddresses.end());
  const std::vector<Sighting> unlisted = Unlisted(sightings, listed);
  if (unlisted.empty()) return {};
  SqliteTransaction transaction(*database_);
  database_->Prepared("INSERT INTO networks(file) VALUES (?1) ON CONFLICT(file) DO NOTHING")
      .Bind(network)
      .Run();
  const std::int64_t networkId =
      database_->QueryInteger("SELECT id FROM networks WHERE file = ?1", network);
  const std::map<std::string, ListedCard> cards = ListedCards(networkId, listed);
  const std::int64_t now = MillisOf(at);
  std::vector<HostChange> changes;
  for (std::size_t first = 0; first < unlisted.size();) {
    const std::string mac = unlisted[first].mac;
    std::size_t end = first;
    while (end < unlisted.size() && unlisted[end].mac == mac) ++end;
    const auto card = cards.find(mac);
    std::optional<DeviceBefore> before;
    std::string dnsName;
    {
      SqliteStatement& query = database_->Prepared(
          "SELECT last_seen, acknowledged, dns FROM devices WHERE network = ?1 AND mac = ?2");
      query.Bind(networkId, mac);
      if (query.Step()) {
        before = DeviceBefore{TimeOfMillis(query.Integer(0)), query.Integer(1) != 0};
        dnsName = query.Text(2);
      }
      query.Reset();
    }
    std::optional<std::string> listedAs;
    if (card != cards.end()) listedAs = card->second.address;
    database_
        ->Prepared("INSERT INTO devices(network, mac, listed_as, first_seen, last_seen) "
                   "VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(network, mac) DO UPDATE SET "
                   "listed_as = ?3, last_seen = max(last_seen, ?4)")
        .Bind(networkId, mac, listedAs, now)
        .Run();
    const std::int64_t device = database_->QueryInteger(
        "SELECT id FROM devices WHERE network = ?1 AND mac = ?2", networkId, mac);
    // The address announced: the first IPv4 one, else the first.
    std::size_t shown = first;
    for (std::size_t n = first; n < end; ++n) {
      if (IsIpv4(unlisted[n].address)) {
        shown = n;
        break;
      }
    }
    for (std::size_t n = first; n < end; ++n) {
      const std::string& address = unlisted[n].address;
      const bool newAddress = !database_->QueryOptionalInteger(
          "SELECT 1 FROM device_addresses WHERE device = ?1 AND address = ?2", device, address);
      database_
          ->Prepared("INSERT INTO device_addresses(device, address, first_seen, last_seen) "
                     "VALUES (?1, ?2, ?3, ?3) ON CONFLICT(device, address) DO UPDATE SET "
                     "last_seen = max(last_seen, ?3)")
          .Bind(device, address, now)
          .Run();
      // A listed host speaking IPv6 beside its listed address has not moved.
      if (card != cards.end() && newAddress && IsIpv4(address)) {
        HostChange moved;
        moved.address = address;
        moved.name = card->second.name;
        moved.kind = ChangeKind::Moved;
        moved.at = at;
        moved.since = at;
        moved.macAddress = mac;
        moved.listedAddress = card->second.address;
        changes.push_back(std::move(moved));
      }
    }
    if (card == cards.end() && AnnouncedAsNew(before, at, mac, rules)) {
      HostChange stranger;
      stranger.address = unlisted[shown].address;
      stranger.kind = ChangeKind::New;
      stranger.at = at;
      stranger.since = at;
      if (before) stranger.lastSeen = before->lastSeen;
      stranger.macAddress = mac;
      stranger.dnsName = dnsName;
      changes.push_back(std::move(stranger));
    }
    first = end;
  }
  QueueLetters(changes, letters, at);
  transaction.Commit();
  return changes;
}

bool HistoryStore::NameStranger(const std::string& network, const std::string& mac,
                                const std::string& dnsName, HistoryTime asked) {
  database_
      ->Prepared("UPDATE devices SET dns = ?3, dns_asked = ?4 WHERE mac = ?2 AND network = "
                 "(SELECT id FROM networks WHERE file = ?1)")
      .Bind(network, NormalMacAddress(mac).value_or(mac), dnsName, MillisOf(asked))
      .Run();
  return database_->RowsChanged() > 0;
}

void HistoryStore::NameStrangers(const std::string& network,
                                 const std::map<std::string, std::string>& names,
                                 HistoryTime asked) {
  if (names.empty()) return;
  SqliteTransaction transaction(*database_);
  for (const auto& [mac, name] : names) NameStranger(network, mac, name, asked);
  transaction.Commit();
}

bool HistoryStore::AcknowledgeStranger(const std::string& network, const std::string& mac,
                                       const std::string& note) {
  database_
      ->Prepared("UPDATE devices SET acknowledged = 1, note = ?3 WHERE mac = ?2 AND network = "
                 "(SELECT id FROM networks WHERE file = ?1)")
      .Bind(network, NormalMacAddress(mac).value_or(mac), note)
      .Run();
  return database_->RowsChanged() > 0;
}

std::vector<StrangerMemory> HistoryStore::Strangers(const std::string& network) const {
  std::vector<std::pair<std::int64_t, StrangerMemory>> devices =
      database_
          ->Prepared("SELECT id, mac, first_seen, last_seen, dns, acknowledged, note FROM devices "
                     "WHERE network = (SELECT id FROM networks WHERE file = ?1) "
                     "AND listed_as IS NULL ORDER BY last_seen DESC, mac")
          .Bind(network)
          .Rows([](const SqliteStatement& row) {
            StrangerMemory device;
            device.macAddress = row.Text(1);
            device.firstSeen = TimeOfMillis(row.Integer(2));
            device.lastSeen = TimeOfMillis(row.Integer(3));
            device.dnsName = row.Text(4);
            device.acknowledged = row.Integer(5) != 0;
            device.note = row.Text(6);
            return std::pair{row.Integer(0), std::move(device)};
          });
  std::vector<StrangerMemory> strangers;
  for (auto& [id, device] : devices) {
    device.addresses = database_
                           ->Prepared("SELECT address FROM device_addresses WHERE device = ?1 "
                                      "ORDER BY last_seen DESC, address")
                           .Bind(id)
                           .Rows([](const SqliteStatement& row) { return row.Text(0); });
    strangers.push_back(std::move(device));
  }
  return strangers;
}

// Devices not seen within the retention go, unless acknowledged: a device once
// acknowledged is never announced again.
void HistoryStore::PruneStrangers(std::int64_t network, std::int64_t cutoff) {
  database_
      ->Prepared("DELETE FROM device_addresses WHERE last_seen < ?2 AND device IN "
                 "(SELECT id FROM devices WHERE network = ?1)")
      .Bind(network, cutoff)
      .Run();
  database_
      ->Prepared("DELETE FROM devices WHERE network = ?1 AND last_seen < ?2 AND acknowledged = 0")
      .Bind(network, cutoff)
      .Run();
}
