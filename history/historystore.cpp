#include "history/historystore.h"

#include "history/historyschema.h"
#include "history/historytime.h"
#include "history/hostupdate.h"
#include "history/observations.h"
#include "history/replykeeping.h"
#include "history/sqlitedatabase.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

HostMemory NewHost(const HostObservation& seen, HistoryTime at) {
  HostMemory host;
  host.address = seen.address;
  host.firstSeen = at;
  host.state = seen.state;
  host.stateSince = at;
  return host;
}

}  // namespace

struct HistoryStore::KnownHost {
  std::int64_t id = 0;  ///< 0: not yet in the file
  HostMemory memory;
};

struct HistoryStore::NetworkHosts {
  std::string network;
  std::int64_t id = 0;
  /// PRAGMA data_version when these were read: it changes when another program writes.
  std::int64_t dataVersion = 0;
  std::vector<KnownHost> hosts;
  std::unordered_map<std::string, std::size_t> indexOf;  ///< by address
};

HistoryStore::HistoryStore(const std::string& path, const HistoryOptions& options)
    : HistoryStore(path, HistoryAccess::Record, options) {}

HistoryStore::HistoryStore(const std::string& path, HistoryAccess access,
                           const HistoryOptions& options)
    : options_(options) {
  if (access == HistoryAccess::Read) {
    database_ = std::make_unique<SqliteDatabase>(path, options.busyTimeout, SqliteAccess::ReadOnly);
    if (!OpenHistorySchemaForReading(*database_)) {
      throw HistoryError(path, "it holds no history yet");
    }
    return;
  }
  PrepareHistoryFile(path);
  database_ = std::make_unique<SqliteDatabase>(path, options.busyTimeout);
  OpenHistorySchema(*database_);
}

HistoryStore::~HistoryStore() = default;

const std::string& HistoryStore::Path() const { return database_->Path(); }

std::vector<HostChange> HistoryStore::Record(const CheckRecord& check, int missesBeforeGone,
                                             const OutboxLetters& letters) {
  if (missesBeforeGone < 1 || missesBeforeGone > 10) {
    throw std::invalid_argument("missesBeforeGone must be 1 to 10, not " +
                                std::to_string(missesBeforeGone));
  }
  const std::vector<HostObservation> hosts = OnePerHost(check.hosts);
  SqliteTransaction transaction(*database_);
  const std::optional<std::int64_t> newestBefore =
      database_->QueryOptionalInteger("SELECT ended FROM spans ORDER BY ended DESC LIMIT 1");
  NetworkHosts known = TakeNetworkHosts(check.network);
  // The network's previous check: the latest of its hosts'.
  HistoryTime previousCheck{};
  for (const KnownHost& host : known.hosts) {
    previousCheck = std::max(previousCheck, host.memory.lastChecked);
  }
  std::vector<HostChange> changes;
  std::vector<std::pair<std::int64_t, PingReplies>> replies;
  for (const HostObservation& seen : hosts) {
    const auto [found, firstCheck] = known.indexOf.try_emplace(seen.address, known.hosts.size());
    if (firstCheck) known.hosts.push_back({0, NewHost(seen, check.started)});
    KnownHost& host = known.hosts[found->second];
    if (!firstCheck && host.memory.lastChecked < previousCheck) {
      // Listed again after checks of its network that did not list it.
      database_
          ->Prepared("INSERT OR REPLACE INTO unlisted(host, started, ended) VALUES (?1, ?2, ?3)")
          .Bind(host.id, Millis(host.memory.lastChecked), Millis(check.started))
          .Run();
    }
    RecordHost(known.id, host, firstCheck, seen, check.started, missesBeforeGone, changes);
    SaveHost(known.id, host);
    if (seen.replies) replies.emplace_back(host.id, *seen.replies);
  }
  KeepCheckReplies(*database_, known.id, check.started, replies);
  AddCheck(known.id, check, hosts);
  ExtendSpans(known.id, check);
  FoldOldReplies(*database_, known.id, check.started);
  const bool pruned = PruneIfDue(known.id, check.started, TimeOf(newestBefore));
  QueueLetters(changes, letters, check.ended);
  transaction.Commit();
  if (!pruned) lastRecorded_ = std::make_unique<NetworkHosts>(std::move(known));
  return changes;
}

// The messages about changes into the outbox, within the transaction that records them.
void HistoryStore::QueueLetters(const std::vector<HostChange>& changes,
                                const OutboxLetters& letters, HistoryTime queued) {
  if (!letters || changes.empty()) return;
  for (const auto& [channel, round] : letters(changes)) {
    database_->Prepared("INSERT INTO outbox(channel, queued, round) VALUES (?1, ?2, ?3)")
        .Bind(channel, Millis(queued), round)
        .Run();
  }
}

// The hosts as the last check of this program left them, unless another program wrote
// since (or this one recorded another network); else as the file holds them.
HistoryStore::NetworkHosts HistoryStore::TakeNetworkHosts(const std::string& network) {
  const std::unique_ptr<NetworkHosts> last = std::move(lastRecorded_);
  const std::int64_t dataVersion = database_->QueryInteger("PRAGMA data_version");
  if (last && last->network == network && last->dataVersion == dataVersion) {
    return std::move(*last);
  }
  NetworkHosts known{network, 0, dataVersion, ReadHosts(network), {}};
  database_->Prepared("INSERT INTO networks(file) VALUES (?1) ON CONFLICT(file) DO NOTHING")
      .Bind(network)
      .Run();
  known.id = database_->QueryInteger("SELECT id FROM networks WHERE file = ?1", network);
  for (std::size_t n = 0; n < known.hosts.size(); ++n) {
    known.indexOf.emplace(known.hosts[n].memory.address, n);
  }
  return known;
}

void HistoryStore::RecordHost(std::int64_t network, KnownHost& host, bool firstCheck,
                              const HostObservation& seen, HistoryTime at, int missesBeforeGone,
                              std::vector<HostChange>& announced) {
  const std::string stateBefore = host.memory.state;
  const bool presentBefore = host.memory.missedChecks == 0;
  const std::optional<HistoryTime> lastSeen = host.memory.lastPresent;
  const auto presence = UpdateHost(host.memory, seen, at, firstCheck, missesBeforeGone);
  const auto steadiness =
      UpdateSteadiness(host.memory, seen, at, missesBeforeGone, options_.unsteadyLoss);
  const HostMemory& now = host.memory;
  const bool changed = !firstCheck && (now.state != stateBefore || seen.present != presentBefore);
  // One row for presence: the announcement carries the change of state or presence of its
  // check; steadiness has a row of its own.
  if (changed || presence) {
    LogChange(host, at, presence ? presence->kind : ChangeKind::Changed, stateBefore,
              presentBefore, seen.present, lastSeen);
  }
  if (steadiness) {
    // A host may be unsteady at its first check (one lossy check is enough): its row first.
    if (host.id == 0) SaveHost(network, host);
    LogChange(host, at, steadiness->kind, stateBefore, presentBefore, seen.present, lastSeen);
  }
  for (const auto& announcement : {presence, steadiness}) {
    if (!announcement) continue;
    announced.push_back(HostChange{now.address, now.name, announcement->kind, at,
                                   announcement->since, lastSeen, now.macAddress, now.dnsName});
  }
}

void HistoryStore::LogChange(const KnownHost& host, HistoryTime at, ChangeKind kind,
                             const std::string& stateBefore, bool presentBefore, bool presentNow,
                             const std::optional<HistoryTime>& lastSeen) {
  const HostMemory& now = host.memory;
  // Two programs that record the same network at the same moment: the later one wins.
  database_
      ->Prepared("INSERT OR REPLACE INTO changes(at, host, kind, from_state, to_state, "
                 "was_present, is_present, last_seen, mac, dns) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
      .Bind(Millis(at), host.id, ChangeKindCode(kind), TextId(stateBefore), TextId(now.state),
            presentBefore, presentNow, Millis(lastSeen), OptionalTextId(now.macAddress),
            OptionalTextId(now.dnsName))
      .Run();
}

std::vector<HistoryStore::KnownHost> HistoryStore::ReadHosts(const std::string& network) const {
  return database_
      ->Prepared("SELECT id, address, name, first_seen, last_checked, last_present, mac, "
                 "mac_seen, dns, state, state_since, counted_present, missed_checks, "
                 "absent_since, lossy_checks, lossy_since, unsteady FROM hosts "
                 "WHERE network = (SELECT id FROM networks WHERE file = ?1) ORDER BY id")
      .Bind(network)
      .Rows([](const SqliteStatement& row) {
        KnownHost host{row.Integer(0), {}};
        HostMemory& memory = host.memory;
        memory.address = row.Text(1);
        memory.name = row.Text(2);
        memory.firstSeen = TimeOf(row.Integer(3));
        memory.lastChecked = TimeOf(row.Integer(4));
        memory.lastPresent = TimeOf(row.OptionalInteger(5));
        memory.macAddress = row.Text(6);
        memory.macSeen = TimeOf(row.OptionalInteger(7));
        memory.dnsName = row.Text(8);
        memory.state = row.Text(9);
        memory.stateSince = TimeOf(row.Integer(10));
        memory.present = row.Integer(11) != 0;
        memory.missedChecks = static_cast<int>(row.Integer(12));
        memory.absentSince = TimeOf(row.OptionalInteger(13));
        memory.lossyChecks = static_cast<int>(row.Integer(14));
        memory.lossySince = TimeOf(row.OptionalInteger(15));
        memory.unsteady = row.Integer(16) != 0;
        return host;
      });
}

void HistoryStore::SaveHost(std::int64_t network, KnownHost& host) {
  const HostMemory& m = host.memory;
  if (host.id != 0) {
    database_
        ->Prepared("UPDATE hosts SET name = ?2, last_checked = ?3, last_present = ?4, mac = ?5, "
                   "mac_seen = ?6, dns = ?7, state = ?8, state_since = ?9, "
                   "counted_present = ?10, missed_checks = ?11, absent_since = ?12, "
                   "first_seen = ?13, lossy_checks = ?14, lossy_since = ?15, unsteady = ?16 "
                   "WHERE id = ?1")
        .Bind(host.id, m.name, Millis(m.lastChecked), Millis(m.lastPresent), m.macAddress,
              Millis(m.macSeen), m.dnsName, m.state, Millis(m.stateSince), m.present,
              m.missedChecks, Millis(m.absentSince), Millis(m.firstSeen), m.lossyChecks,
              Millis(m.lossySince), m.unsteady)
        .Run();
    return;
  }
  database_
      ->Prepared("INSERT INTO hosts(network, address, name, first_seen, last_checked, "
                 "last_present, mac, mac_seen, dns, state, state_since, counted_present, "
                 "missed_checks, absent_since, lossy_checks, lossy_since, unsteady) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                 "?16, ?17)")
      .Bind(network, m.address, m.name, Millis(m.firstSeen), Millis(m.lastChecked),
            Millis(m.lastPresent), m.macAddress, Millis(m.macSeen), m.dnsName, m.state,
            Millis(m.stateSince), m.present, m.missedChecks, Millis(m.absentSince),
            m.lossyChecks, Millis(m.lossySince), m.unsteady)
      .Run();
  host.id = database_->LastInsertedRow();
}

std::int64_t HistoryStore::TextId(const std::string& text) {
  if (const auto id = database_->QueryOptionalInteger("SELECT id FROM texts WHERE text = ?1",
                                                      text)) {
    return *id;
  }
  database_->Prepared("INSERT INTO texts(text) VALUES (?1)").Bind(text).Run();
  return database_->LastInsertedRow();
}

std::optional<std::int64_t> HistoryStore::OptionalTextId(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return TextId(text);
}

void HistoryStore::AddCheck(std::int64_t network, const CheckRecord& check,
                            const std::vector<HostObservation>& hosts) {
  int alive = 0;
  int dead = 0;
  int unknown = 0;
  for (const HostObservation& host : hosts) {
    ++(host.state == "alive" ? alive : host.state == "dead" ? dead : unknown);
  }
  database_
      ->Prepared("INSERT OR REPLACE INTO checks(network, started, ended, alive, dead, unknown) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(network, Millis(check.started), Millis(check.ended), alive, dead, unknown)
      .Run();
}

// The check joins every span of the network that it overlaps or comes within
// longestCheckGap of, in whatever order the checks came (a clock set back); those spans
// become one. Otherwise it begins a span of its own.
void HistoryStore::ExtendSpans(std::int64_t network, const CheckRecord& check) {
  const std::int64_t gap = duration_cast<milliseconds>(options_.longestCheckGap).count();
  std::int64_t started = Millis(check.started);
  std::int64_t ended = Millis(check.ended);
  std::int64_t checks = 1;
  const auto touching =
      database_
          ->Prepared("SELECT id, started, ended, checks FROM spans "
                     "WHERE network = ?1 AND ended >= ?2 AND started <= ?3 ORDER BY id")
          .Bind(network, started - gap, ended + gap)
          .Rows([](const SqliteStatement& row) {
            return std::array<std::int64_t, 4>{row.Integer(0), row.Integer(1), row.Integer(2),
                                               row.Integer(3)};
          });
  for (const auto& [id, spanStarted, spanEnded, spanChecks] : touching) {
    started = std::min(started, spanStarted);
    ended = std::max(ended, spanEnded);
    checks += spanChecks;
  }
  if (touching.empty()) {
    database_
        ->Prepared("INSERT INTO spans(network, started, ended, checks) VALUES (?1, ?2, ?3, ?4)")
        .Bind(network, started, ended, checks)
        .Run();
    return;
  }
  database_->Prepared("UPDATE spans SET started = ?2, ended = ?3, checks = ?4 WHERE id = ?1")
      .Bind(touching.front()[0], started, ended, checks)
      .Run();
  for (std::size_t n = 1; n < touching.size(); ++n) {
    database_->Prepared("DELETE FROM spans WHERE id = ?1").Bind(touching[n][0]).Run();
  }
}

// Removes what is older than the retention of network, the one being recorded, and of no
// other: each network keeps its own. Runs at most once a day per network, by the checks'
// own times, so a check in a program of its own (lanterix-check from a timer) does not pay
// for it every time; a last pruning later than now (a clock set back) is no reason to
// wait. Old is counted from now, but never from more than a day beyond the newest check
// recorded before: one check with a clock set far ahead removes nothing that is not old.
// Returns whether it ran.
bool HistoryStore::PruneIfDue(std::int64_t network, HistoryTime now,
                              std::optional<HistoryTime> newestBefore) {
  const auto day = std::chrono::days{1};
  if (!newestBefore) return false;  // a new file holds nothing old
  const HistoryTime pruned =
      TimeOf(database_->QueryInteger("SELECT pruned FROM networks WHERE id = ?1", network));
  if (now >= pruned && now < pruned + day) return false;
  const std::int64_t cutoff = Millis(std::min(now, *newestBefore + day) - options_.retention);
  database_
      ->Prepared("DELETE FROM changes WHERE at < ?2 AND host IN "
                 "(SELECT id FROM hosts WHERE network = ?1)")
      .Bind(network, cutoff)
      .Run();
  bool changesRemoved = database_->RowsChanged() > 0;
  PruneReplies(*database_, network, cutoff);
  database_
      ->Prepared("DELETE FROM unlisted WHERE ended < ?2 AND host IN "
                 "(SELECT id FROM hosts WHERE network = ?1)")
      .Bind(network, cutoff)
      .Run();
  // Hosts no longer in their file, and their changes (the log has no index by host).
  if (database_->QueryOptionalInteger(
          "SELECT 1 FROM hosts WHERE network = ?1 AND last_checked < ?2", network, cutoff)) {
    database_
        ->Prepared("DELETE FROM changes WHERE host IN "
                   "(SELECT id FROM hosts WHERE network = ?1 AND last_checked < ?2)")
        .Bind(network, cutoff)
        .Run();
    // Their checks' replies went with the checks before the cutoff.
    database_
        ->Prepared("DELETE FROM replies_hourly WHERE host IN (SELECT id FROM hosts "
                   "WHERE network = ?1 AND last_checked < ?2)")
        .Bind(network, cutoff)
        .Run();
    database_->Prepared("DELETE FROM hosts WHERE network = ?1 AND last_checked < ?2")
        .Bind(network, cutoff)
        .Run();
    changesRemoved = true;
  }
  database_->Prepared("DELETE FROM spans WHERE network = ?1 AND ended < ?2")
      .Bind(network, cutoff)
      .Run();
  PruneStrangers(network, cutoff);
  database_->Prepared("DELETE FROM checks WHERE network = ?1 AND started < ?2")
      .Bind(network, Millis(std::min(now, *newestBefore + day) - options_.checksKept))
      .Run();
  if (changesRemoved) {
    database_->Execute(
        "DELETE FROM texts WHERE id NOT IN (SELECT from_state FROM changes UNION "
        "SELECT to_state FROM changes UNION SELECT mac FROM changes WHERE mac IS NOT NULL "
        "UNION SELECT dns FROM changes WHERE dns IS NOT NULL)");
  }
  database_->Prepared("UPDATE networks SET pruned = ?2 WHERE id = ?1")
      .Bind(network, Millis(now))
      .Run();
  return true;
}

std::vector<std::string> HistoryStore::Networks() const {
  return database_
      ->Prepared("SELECT file FROM networks WHERE id IN (SELECT network FROM hosts) ORDER BY file")
      .Bind()
      .Rows([](const SqliteStatement& row) { return row.Text(0); });
}

std::vector<HostMemory> HistoryStore::LastSeen(const std::string& network) const {
  std::vector<HostMemory> hosts;
  for (KnownHost& host : ReadHosts(network)) hosts.push_back(std::move(host.memory));
  return hosts;
}

std::vector<LoggedChange> HistoryStore::Changes(const std::string& network, HistoryTime since,
                                                ChangeSelection selection) const {
  const int wanted = static_cast<int>(selection);
  return database_
      ->Prepared("SELECT c.at, h.address, h.name, c.kind, f.text, t.text, c.was_present, "
                 "c.is_present, c.last_seen, coalesce(m.text, ''), coalesce(d.text, '') "
                 "FROM changes c JOIN hosts h ON h.id = c.host "
                 "JOIN networks n ON n.id = h.network "
                 "JOIN texts f ON f.id = c.from_state JOIN texts t ON t.id = c.to_state "
                 "LEFT JOIN texts m ON m.id = c.mac LEFT JOIN texts d ON d.id = c.dns "
                 "WHERE n.file = ?1 AND c.at >= ?2 AND ((?3 AND (c.from_state != c.to_state "
                 "OR c.was_present != c.is_present)) OR ((?4 >> c.kind) & 1)) "
                 "ORDER BY c.at, h.id, c.kind")
      .Bind(network, Millis(since), (wanted & 1) != 0,
            (wanted & 2) != 0 ? AnnouncedKindCodes() : std::int64_t{0})
      .Rows([](const SqliteStatement& row) {
        LoggedChange change;
        change.at = TimeOf(row.Integer(0));
        change.address = row.Text(1);
        change.name = row.Text(2);
        change.kind = ChangeKindOfCode(row.Integer(3)).value_or(ChangeKind::Changed);
        change.fromState = row.Text(4);
        change.toState = row.Text(5);
        change.wasPresent = row.Integer(6) != 0;
        change.isPresent = row.Integer(7) != 0;
        change.lastSeen = TimeOf(row.OptionalInteger(8));
        change.macAddress = row.Text(9);
        change.dnsName = row.Text(10);
        return change;
      });
}

std::vector<CheckedSpan> HistoryStore::CheckedSpans(const std::string& network, HistoryTime from,
                                                    HistoryTime to) const {
  return database_
      ->Prepared("SELECT started, ended, checks FROM spans "
                 "WHERE network = (SELECT id FROM networks WHERE file = ?1) "
                 "AND ended >= ?2 AND started <= ?3 ORDER BY started")
      .Bind(network, Millis(from), Millis(to))
      .Rows([](const SqliteStatement& row) {
        return CheckedSpan{TimeOf(row.Integer(0)), TimeOf(row.Integer(1)),
                           static_cast<int>(row.Integer(2))};
      });
}

std::vector<std::pair<std::string, TimeStretch>> HistoryStore::UnlistedStretches(
    const std::string& network, HistoryTime from, HistoryTime to) const {
  return database_
      ->Prepared("SELECT h.address, u.started, u.ended FROM unlisted u "
                 "JOIN hosts h ON h.id = u.host "
                 "WHERE h.network = (SELECT id FROM networks WHERE file = ?1) "
                 "AND u.ended >= ?2 AND u.started <= ?3 ORDER BY u.started")
      .Bind(network, Millis(from), Millis(to))
      .Rows([](const SqliteStatement& row) {
        return std::pair{row.Text(0), TimeStretch{TimeOf(row.Integer(1)), TimeOf(row.Integer(2))}};
      });
}

std::vector<RecordedCheck> HistoryStore::Checks(const std::string& network, HistoryTime from,
                                                HistoryTime to) const {
  return database_
      ->Prepared("SELECT started, ended, alive, dead, unknown FROM checks "
                 "WHERE network = (SELECT id FROM networks WHERE file = ?1) "
                 "AND ended >= ?2 AND started <= ?3 ORDER BY started")
      .Bind(network, Millis(from), Millis(to))
      .Rows([](const SqliteStatement& row) {
        return RecordedCheck{TimeOf(row.Integer(0)), TimeOf(row.Integer(1)),
                             static_cast<int>(row.Integer(2)), static_cast<int>(row.Integer(3)),
                             static_cast<int>(row.Integer(4))};
      });
}

std::optional<std::string> HistoryStore::LastMacAddress(const std::string& network,
                                                       const std::string& address) const {
  SqliteStatement& query = database_->Prepared(
      "SELECT mac FROM hosts WHERE network = (SELECT id FROM networks WHERE file = ?1) "
      "AND address = ?2 AND mac_seen IS NOT NULL");
  query.Bind(network, address);
  if (!query.Step()) return std::nullopt;
  std::string mac = query.Text(0);
  query.Reset();
  return mac;
}

std::vector<KeptReplies> HistoryStore::Replies(const std::string& network,
                                               const std::string& address, HistoryTime from,
                                               HistoryTime to) const {
  return ReadKeptReplies(*database_, network, address, from, to);
}

std::map<std::string, std::vector<KeptReplies>> HistoryStore::NetworkReplies(
    const std::string& network, HistoryTime from, HistoryTime to) const {
  return ReadNetworkReplies(*database_, network, from, to);
}
