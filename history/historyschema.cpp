#include "history/historyschema.h"

#include "history/historyerror.h"
#include "history/sqlitedatabase.h"
#include "model/secretfile.h"
#include "model/utf8path.h"
#include "model/wakepasswords.h"

#include <filesystem>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {

/// Marks a file as a Lanterix history (PRAGMA application_id): "Lntx".
constexpr std::int64_t kApplicationId = 0x4C6E7478;

// Times are milliseconds since 1970 UTC. States, MAC addresses and DNS names of the change
// log are kept once in texts and referred to by number, which keeps a year of changes small.
void CreateFirstTables(SqliteDatabase& database) {
  database.Execute(R"(
    CREATE TABLE networks(
      id INTEGER PRIMARY KEY,
      file TEXT NOT NULL UNIQUE);
    CREATE TABLE hosts(
      id INTEGER PRIMARY KEY,
      network INTEGER NOT NULL,
      address TEXT NOT NULL,
      name TEXT NOT NULL,
      first_seen INTEGER NOT NULL,
      last_checked INTEGER NOT NULL,
      last_present INTEGER,
      mac TEXT NOT NULL,
      mac_seen INTEGER,
      dns TEXT NOT NULL,
      state TEXT NOT NULL,
      state_since INTEGER NOT NULL,
      counted_present INTEGER NOT NULL,
      missed_checks INTEGER NOT NULL,
      absent_since INTEGER,
      UNIQUE(network, address));
    CREATE TABLE texts(
      id INTEGER PRIMARY KEY,
      text TEXT NOT NULL UNIQUE);
    -- A change of state or presence, or a coming or going (announced: 0 nothing, 1 came,
    -- 2 went), at most one per host and check; kept in time order without a second index.
    CREATE TABLE changes(
      at INTEGER NOT NULL,
      host INTEGER NOT NULL,
      from_state INTEGER NOT NULL,
      to_state INTEGER NOT NULL,
      was_present INTEGER NOT NULL,
      is_present INTEGER NOT NULL,
      announced INTEGER NOT NULL,
      mac INTEGER,
      dns INTEGER,
      PRIMARY KEY (at, host)) WITHOUT ROWID;
    CREATE TABLE checks(
      network INTEGER NOT NULL,
      started INTEGER NOT NULL,
      ended INTEGER NOT NULL,
      alive INTEGER NOT NULL,
      dead INTEGER NOT NULL,
      unknown INTEGER NOT NULL,
      PRIMARY KEY (network, started)) WITHOUT ROWID;
    CREATE TABLE spans(
      id INTEGER PRIMARY KEY,
      network INTEGER NOT NULL,
      started INTEGER NOT NULL,
      ended INTEGER NOT NULL,
      checks INTEGER NOT NULL);
    CREATE INDEX spans_of_network ON spans(network, ended);
    -- When old rows were last removed.
    CREATE TABLE upkeep(
      id INTEGER PRIMARY KEY CHECK (id = 1),
      pruned INTEGER NOT NULL);
    INSERT INTO upkeep VALUES (1, 0);
  )");
}

// The SecureOn passwords given when waking hosts, by the MAC address of the card that
// wants it (moved out again by MoveWakePasswordsOut).
void AddWakePasswords(SqliteDatabase& database) {
  database.Execute(R"(
    CREATE TABLE wake_passwords(
      mac TEXT PRIMARY KEY,
      password TEXT NOT NULL) WITHOUT ROWID;
  )");
}

// The change log's rows get a kind (ChangeKindCode) in place of the announcement flag,
// whose numbers they keep (0 a change of state or presence, 1 came, 2 went). A host may
// have one row of each kind per check.
void AddChangeKinds(SqliteDatabase& database) {
  database.Execute(R"(
    CREATE TABLE changes_with_kinds(
      at INTEGER NOT NULL,
      host INTEGER NOT NULL,
      kind INTEGER NOT NULL,
      from_state INTEGER NOT NULL,
      to_state INTEGER NOT NULL,
      was_present INTEGER NOT NULL,
      is_present INTEGER NOT NULL,
      mac INTEGER,
      dns INTEGER,
      PRIMARY KEY (at, host, kind)) WITHOUT ROWID;
    INSERT INTO changes_with_kinds
      SELECT at, host, announced, from_state, to_state, was_present, is_present, mac, dns
      FROM changes;
    DROP TABLE changes;
    ALTER TABLE changes_with_kinds RENAME TO changes;
  )");
}

// When the host of a change was last present before it (for a going: its last check
// present); unknown for the changes logged before.
void AddLastSeenToChanges(SqliteDatabase& database) {
  database.Execute("ALTER TABLE changes ADD COLUMN last_seen INTEGER");
}

// The SecureOn passwords leave the history, which others may be allowed to read, for a
// file of their own that only its owner may read (WakePasswordFileOf); the pages that
// held them are overwritten.
void MoveWakePasswordsOut(SqliteDatabase& database) {
  std::map<std::string, std::string> passwords;
  {
    SqliteStatement rows(database, "SELECT mac, password FROM wake_passwords");
    while (rows.Step()) passwords[rows.Text(0)] = rows.Text(1);
  }
  try {
    WakePasswordFile(WakePasswordFileOf(database.Path())).Keep(passwords);
  } catch (const SecretFileError& error) {
    throw HistoryError(database.Path(), std::string("its SecureOn passwords cannot be moved to "
                                                    "a file of their own: ") +
                                            error.what());
  }
  database.Execute(
      "PRAGMA secure_delete=ON; DROP TABLE wake_passwords; PRAGMA secure_delete=OFF;");
}

// Each network is pruned by its own retention, so each keeps when it was last pruned
// (from the file's one time, which goes).
void PruneEachNetwork(SqliteDatabase& database) {
  database.Execute(R"(
    ALTER TABLE networks ADD COLUMN pruned INTEGER NOT NULL DEFAULT 0;
    UPDATE networks SET pruned = (SELECT pruned FROM upkeep);
    DROP TABLE upkeep;
  )");
}

// The stretches in which a network was checked without a host its file listed before and
// again after (a host taken out of the file and put back): no check of that host.
void AddUnlistedStretches(SqliteDatabase& database) {
  database.Execute(R"(
    CREATE TABLE unlisted(
      host INTEGER NOT NULL,
      started INTEGER NOT NULL,
      ended INTEGER NOT NULL,
      PRIMARY KEY (host, started)) WITHOUT ROWID;
  )");
}

// The messages about changes that wait until their channel took them, put in by the
// transaction of the check that announced them (round: its text, RoundText), and what paces
// each channel across runs. A channel is known by its URL with its secrets masked.
void AddOutbox(SqliteDatabase& database) {
  database.Execute(R"(
    CREATE TABLE outbox(
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      channel TEXT NOT NULL,
      queued INTEGER NOT NULL,
      round TEXT NOT NULL);
    CREATE INDEX outbox_by_channel ON outbox(channel, id);
    CREATE TABLE outbox_channels(
      channel TEXT PRIMARY KEY,
      failures INTEGER NOT NULL,
      retry_at INTEGER,
      last_sent INTEGER) WITHOUT ROWID;
  )");
}

// The devices on the local links that the file does not name, by network and MAC address,
// and every address each was seen at. A listed host's card seen at an unlisted address is
// kept too, with the address the file lists it at (listed_as), so that it moves only once.
void AddStrangers(SqliteDatabase& database) {
  database.Execute(R"(
    CREATE TABLE devices(
      id INTEGER PRIMARY KEY,
      network INTEGER NOT NULL,
      mac TEXT NOT NULL,
      listed_as TEXT,
      first_seen INTEGER NOT NULL,
      last_seen INTEGER NOT NULL,
      dns TEXT NOT NULL DEFAULT '',
      acknowledged INTEGER NOT NULL DEFAULT 0,
      note TEXT NOT NULL DEFAULT '',
      UNIQUE(network, mac));
    CREATE TABLE device_addresses(
      device INTEGER NOT NULL,
      address TEXT NOT NULL,
      first_seen INTEGER NOT NULL,
      last_seen INTEGER NOT NULL,
      PRIMARY KEY (device, address)) WITHOUT ROWID;
  )");
}

// Whether each host is unsteady (it answers ping but loses many requests), and the run of
// lossy checks that makes it so; every host begins steady.
void AddSteadiness(SqliteDatabase& database) {
  database.Execute(R"(
    ALTER TABLE hosts ADD COLUMN lossy_checks INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE hosts ADD COLUMN lossy_since INTEGER;
    ALTER TABLE hosts ADD COLUMN unsteady INTEGER NOT NULL DEFAULT 0;
  )");
}

// Each host's replies: every check's for two days, then per hour (history/replykeeping);
// a check's figures of all its network's hosts are one row, a host's hours of a day one
// row, both as compact blobs. Each network keeps when its checks were last folded into hours.
void AddReplies(SqliteDatabase& database) {
  database.Execute(R"(
    CREATE TABLE replies(
      network INTEGER NOT NULL,
      at INTEGER NOT NULL,
      figures BLOB NOT NULL,
      PRIMARY KEY (network, at)) WITHOUT ROWID;
    CREATE TABLE replies_hourly(
      host INTEGER NOT NULL,
      day INTEGER NOT NULL,
      figures BLOB NOT NULL,
      PRIMARY KEY (host, day)) WITHOUT ROWID;
    ALTER TABLE networks ADD COLUMN folded INTEGER NOT NULL DEFAULT 0;
  )");
}

// When the watch last asked the file's DNS server for each stranger's name (NULL: never),
// so that a device without a name is not asked for it again at every check.
void AddStrangerNamesAsked(SqliteDatabase& database) {
  database.Execute("ALTER TABLE devices ADD COLUMN dns_asked INTEGER;");
}

/// One step per change of the file's tables, in order: step n takes a history from
/// version n to n + 1. Steps are never changed once released; a new one goes at the end.
struct Migration {
  std::string_view what;
  void (*step)(SqliteDatabase&);
};
constexpr Migration kMigrations[] = {
    {"first tables", &CreateFirstTables},
    {"wake passwords", &AddWakePasswords},
    {"change kinds", &AddChangeKinds},
    {"last seen of changes", &AddLastSeenToChanges},
    {"wake passwords out", &MoveWakePasswordsOut},
    {"pruning per network", &PruneEachNetwork},
    {"unlisted stretches", &AddUnlistedStretches},
    {"outbox", &AddOutbox},
    {"strangers", &AddStrangers},
    {"steadiness of hosts", &AddSteadiness},
    {"replies of hosts", &AddReplies},
    {"names asked of strangers", &AddStrangerNamesAsked},
};
constexpr int kVersion = static_cast<int>(std::size(kMigrations));

bool HoldsTables(const SqliteDatabase& database) {
  return database.QueryInteger("SELECT count(*) FROM sqlite_schema") > 0;
}

/// The file's history version; throws when it is another program's data or too new.
int CheckedVersion(const SqliteDatabase& database) {
  // One query, so that all three come from the same state of the file.
  SqliteStatement& query = database.Prepared(
      "SELECT (SELECT user_version FROM pragma_user_version), "
      "(SELECT application_id FROM pragma_application_id), "
      "(SELECT count(*) FROM sqlite_schema)");
  query.Bind();
  if (!query.Step()) database.Fail("cannot read it");
  const std::int64_t version = query.Integer(0);
  const std::int64_t application = query.Integer(1);
  const std::int64_t objects = query.Integer(2);
  query.Reset();
  if (application != kApplicationId && (application != 0 || version != 0 || objects != 0)) {
    throw HistoryError(database.Path(), "it holds other data, not a Lanterix history");
  }
  if (version > kVersion) {
    throw HistoryError(database.Path(), "it was written by a newer Lanterix (history version " +
                                            std::to_string(version) + "; this one reads up to " +
                                            std::to_string(kVersion) + ")");
  }
  return static_cast<int>(version);
}

// Runs the steps from version from up to version to, and marks the file as at to.
void MigrateTo(SqliteDatabase& database, int from, int to) {
  for (int version = from; version < to; ++version) kMigrations[version].step(database);
  database.Execute(("PRAGMA application_id = " + std::to_string(kApplicationId) +
                    "; PRAGMA user_version = " + std::to_string(to))
                       .c_str());
}

void CreateMissingFolders(const fs::path& folder, const std::string& path) {
  std::error_code error;
  if (folder.empty() || fs::is_directory(folder, error)) return;
  if (fs::exists(folder, error)) {
    throw HistoryError(path, Utf8FromPath(folder) + " is a file, not a folder");
  }
  CreateMissingFolders(folder.parent_path(), path);
  if (fs::create_directory(folder, error)) {
    fs::permissions(folder, fs::perms::owner_all, error);
  }
  if (error) {
    throw HistoryError(path, "cannot create its folder " + Utf8FromPath(folder) + ": " +
                                 error.message());
  }
}

}  // namespace

int HistorySchemaVersion() { return kVersion; }

// Looks at the file's name only (stat): a descriptor of the file opened and closed here
// would drop every POSIX lock this process holds on it, those of SQLite's connections
// too, and another program would then take its turn in the middle of theirs. What the
// file holds is for SQLite to say.
void PrepareHistoryFile(const std::string& path) {
  const fs::path file = PathFromUtf8(path);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) {
    CreateMissingFolders(file.parent_path(), path);
    return;
  }
  if (error) throw HistoryError(path, error.message());
  if (fs::is_directory(status)) throw HistoryError(path, "it is a folder");
}

void OpenHistorySchema(SqliteDatabase& database) {
  if (database.IsReadOnly()) throw HistoryError(database.Path(), "it cannot be written");
  int version = CheckedVersion(database);
  database.ExecuteWaiting("PRAGMA journal_mode=WAL");
  // With write-ahead logging a crash of the program loses no committed check; only a
  // power failure may lose the last ones, and the file stays sound either way.
  database.Execute("PRAGMA synchronous=NORMAL");
  // The log and its index stay (the log emptied) when the last writer closes, so that
  // users who may only read the file can still open it; the log is kept short.
  database.KeepWriteAheadLogFiles();
  database.Execute("PRAGMA journal_size_limit=4194304");
  if (version == kVersion) return;
  SqliteTransaction transaction(database);
  version = CheckedVersion(database);  // another program may have been first
  MigrateTo(database, version, kVersion);
  transaction.Commit();
}

bool OpenHistorySchemaForReading(const SqliteDatabase& database) {
  const int version = CheckedVersion(database);
  if (version == kVersion) return true;
  if (version == 0 && !HoldsTables(database)) return false;
  throw HistoryError(database.Path(),
                     "it was written by an older Lanterix (history version " +
                         std::to_string(version) + "; this one reads " +
                         std::to_string(kVersion) +
                         "): the next check recorded in it brings it up to date");
}

int HistoryVersionAfter(std::string_view step) {
  for (int n = 0; n < kVersion; ++n) {
    if (kMigrations[n].what == step) return n + 1;
  }
  throw std::invalid_argument("no history step \"" + std::string(step) + "\"");
}

void MigrateHistoryForTest(SqliteDatabase& database, int version) {
  SqliteTransaction transaction(database);
  MigrateTo(database, CheckedVersion(database), version);
  transaction.Commit();
}
