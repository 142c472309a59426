#include "history/historyschema.h"
#include "history/noticeoutbox.h"
#include "history/notices.h"
#include "history/sqlitedatabase.h"
#include "model/wakepasswords.h"
#include "historytest.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// Runs SQL on path with SQLite itself; the first column of the last row, "" for none.
std::string RunSql(const std::string& path, const std::string& sql) {
  sqlite3* database = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open(path.c_str(), &database) == SQLITE_OK) {
    result.clear();
    const auto keep = [](void* out, int, char** values, char**) {
      *static_cast<std::string*>(out) = values[0] ? values[0] : "";
      return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(database, sql.c_str(), keep, &result, &error) != SQLITE_OK) {
      result = std::string("error: ") + error;
      sqlite3_free(error);
    }
  }
  sqlite3_close(database);
  return result;
}

/// A check of 100 hosts numbered k, each host's state turning with k, so every check
/// writes many rows.
CheckRecord NumberedCheck(int k, const std::string& network = HistoryTest::kNetwork) {
  std::vector<HostObservation> hosts;
  for (int n = 0; n < 100; ++n) {
    const char letter = "AADU"[(k + n) % 4];
    hosts.push_back(HistoryTest::Seen("10.0." + std::to_string(n / 250) + "." +
                                          std::to_string(n % 250 + 1),
                                      letter, letter == 'A' ? "02-00-00-00-00-01" : ""));
  }
  return HistoryTest::Check(HistoryTest::Minute(k), std::move(hosts), network);
}

/// Starts a process that runs body and exits with its status; it never returns here.
pid_t StartProcess(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 3;
    try {
      status = body();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
    }
    ::_exit(status);
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct RefusedFile {
  const char* label;
  std::function<void(const std::string& path)> make;
  std::string reason;
};

TEST_F(HistoryTest, RefusesWhatIsNoHistoryAndLeavesItAsItWas) {
  const auto write = [](const std::string& bytes) {
    return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes; };
  };
  std::string noise(8192, '\0');
  std::mt19937 random(7);
  for (char& c : noise) c = static_cast<char>(random());
  const auto history = [](const std::string& path) {
    HistoryStore(path).Record(NumberedCheck(0));
  };
  const std::vector<RefusedFile> cases = {
      {"random bytes", write(noise), "it is not an SQLite database"},
      {"a text file", write("Home network\nDNS=192.168.1.1\n"), "it is not an SQLite database"},
      {"another program's database",
       [](const std::string& path) {
         RunSql(path, "CREATE TABLE notes(t); INSERT INTO notes VALUES(1)");
       },
       "it holds other data, not a Lanterix history"},
      {"a newer history",
       [&](const std::string& path) {
         history(path);
         RunSql(path, "PRAGMA user_version = " + std::to_string(HistorySchemaVersion() + 1));
       },
       "it was written by a newer Lanterix (history version " +
           std::to_string(HistorySchemaVersion() + 1)},
      {"a damaged history",
       [&](const std::string& path) {
         history(path);
         std::string bytes = ReadBytes(path);
         std::fill(bytes.begin() + 100, bytes.begin() + 4096, '\xee');
         write(bytes)(path);
       },
       "it is damaged"},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, "it is a folder"},
  };
  for (const RefusedFile& refused : cases) {
    const std::string path = FileNamed(std::string(refused.label) + ".sqlite");
    refused.make(path);
    const std::string before = fs::is_regular_file(path) ? ReadBytes(path) : "";
    try {
      HistoryStore store(path);
      ADD_FAILURE() << refused.label << ": opened";
    } catch (const HistoryError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
      EXPECT_NE(message.find(refused.reason), std::string::npos) << message;
    }
    if (!before.empty()) {
      EXPECT_EQ(ReadBytes(path), before) << refused.label;
    }
  }
}

TEST_F(HistoryTest, AnEmptyFileBecomesAHistory) {
  const std::string path = HistoryFile();
  std::ofstream{path};
  HistoryStore(path).Record(NumberedCheck(0));
  EXPECT_EQ(RunSql(path, "PRAGMA user_version"), std::to_string(HistorySchemaVersion()));
  EXPECT_EQ(RunSql(path, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(HistoryStore(path).LastSeen(kNetwork).size(), 100u);
}

TEST_F(HistoryTest, RefusesAPathItCannotMakeAFolderFor) {
  std::ofstream(folder_ / "plain-file") << "text\n";
  const std::string path = FileNamed("plain-file/history.sqlite");
  try {
    HistoryStore store(path);
    ADD_FAILURE() << "opened";
  } catch (const HistoryError& error) {
    EXPECT_NE(std::string(error.what()).find("\"" + path + "\": " + FileNamed("plain-file") + " is a file"),
              std::string::npos)
        << error.what();
  }
}

// A writer killed at any moment, also while it creates the file, leaves a history that
// opens, is sound, and holds every check it had finished.
TEST_F(HistoryTest, AWriterKilledAtAnyMomentLeavesASoundHistory) {
  const std::string path = HistoryFile();
  int recorded = 0;  // checks 0 .. recorded - 1 are in the file
  for (int round = 0; round < 40; ++round) {
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const int first = recorded;
    const pid_t writer = StartProcess([&] {
      ::close(reports[0]);
      HistoryStore store(path);
      for (int k = first;; ++k) {
        store.Record(NumberedCheck(k));
        if (::write(reports[1], &k, sizeof k) != sizeof k) return 4;
      }
    });
    ::close(reports[1]);
    int lastReported = first - 1;
    // Every fourth writer is killed only after its first check, so that checks are
    // written however slow the machine is.
    if (round % 4 == 3) {
      ASSERT_EQ(::read(reports[0], &lastReported, sizeof lastReported),
                static_cast<ssize_t>(sizeof lastReported));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100 + round * 7919 % 40000));
    ::kill(writer, SIGKILL);
    EXPECT_EQ(ExitStatus(writer), 128 + SIGKILL);
    for (int k = 0; ::read(reports[0], &k, sizeof k) == sizeof k;) lastReported = k;
    ::close(reports[0]);

    HistoryStore store(path);
    EXPECT_EQ(RunSql(path, "PRAGMA integrity_check"), "ok") << "round " << round;
    const std::vector<RecordedCheck> checks =
        store.Checks(kNetwork, HistoryTest::Minute(0), HistoryTest::Minute(1'000'000));
    ASSERT_GT(static_cast<int>(checks.size()), lastReported) << "round " << round;
    for (int k = 0; k < static_cast<int>(checks.size()); ++k) {
      ASSERT_EQ(checks[k].started, Minute(k)) << "round " << round;
    }
    recorded = static_cast<int>(checks.size());
    // The hosts were written in the same transaction as their check.
    for (const HostMemory& host : store.LastSeen(kNetwork)) {
      ASSERT_EQ(host.lastChecked, Minute(recorded - 1)) << "round " << round;
    }
  }
  EXPECT_GE(recorded, 10);  // the writers got to write now and then
}

TEST_F(HistoryTest, TwoProgramsWriteOneHistoryAtOnce) {
  const std::string path = HistoryFile();  // made by whichever comes first
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> writers;
  for (const std::string network : {"/a.nwd", "/b.nwd"}) {
    writers.push_back(StartProcess([&] {
      ::close(start[1]);
      char go;
      if (::read(start[0], &go, 1) != 0) return 5;  // both start when the pipe closes
      HistoryStore store(path);
      for (int k = 0; k < 200; ++k) store.Record(NumberedCheck(k, network));
      return 0;
    }));
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t writer : writers) EXPECT_EQ(ExitStatus(writer), 0);
  HistoryStore store(path);
  for (const char* network : {"/a.nwd", "/b.nwd"}) {
    EXPECT_EQ(store.Checks(network, Minute(0), Minute(1000)).size(), 200u) << network;
    EXPECT_EQ(store.LastSeen(network).size(), 100u) << network;
  }
  EXPECT_EQ(RunSql(path, "PRAGMA integrity_check"), "ok");
}

// A program whose connection is open opens the history again (the window's History
// window, a writer made anew) while other programs come and go. Closing any descriptor
// of the file drops every POSIX lock of the process, SQLite's too: the next program to
// close would believe itself the last and remove the write-ahead log under the first,
// whose later checks would then vanish when it closes beside a third one. So only
// SQLite opens the file.
TEST_F(HistoryTest, OpeningTheHistoryAgainLosesNoCheckOfAnOpenConnection) {
  for (const HistoryAccess again : {HistoryAccess::Record, HistoryAccess::Read}) {
    const std::string path =
        FileNamed(again == HistoryAccess::Read ? "read-again.sqlite" : "record-again.sqlite");
    HistoryStore(path).Record(NumberedCheck(0, "/other.nwd"));
    int opened[2];
    int othersReady[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(othersReady), 0);
    const pid_t first = StartProcess([&] {
      HistoryStore store(path);
      store.Record(NumberedCheck(0));
      HistoryStore(path, again).LastSeen(kNetwork);  // opened and closed beside it
      char go = 0;
      if (::write(opened[1], &go, 1) != 1 || ::read(othersReady[0], &go, 1) != 1) return 5;
      for (int k = 1; k < 20; ++k) store.Record(NumberedCheck(k));
      return 0;
    });
    char go = 0;
    ASSERT_EQ(::read(opened[0], &go, 1), 1);
    HistoryStore(path).Record(NumberedCheck(1, "/other.nwd"));  // comes and goes
    HistoryStore staying(path);  // and stays while the first program checks and ends
    staying.Record(NumberedCheck(2, "/other.nwd"));
    ASSERT_EQ(::write(othersReady[1], &go, 1), 1);
    EXPECT_EQ(ExitStatus(first), 0);
    for (const int end : {opened[0], opened[1], othersReady[0], othersReady[1]}) ::close(end);

    EXPECT_EQ(staying.Checks(kNetwork, Minute(0), Minute(100)).size(), 20u);
    EXPECT_EQ(staying.Checks("/other.nwd", Minute(0), Minute(100)).size(), 3u);
    EXPECT_EQ(RunSql(path, "PRAGMA integrity_check"), "ok");
  }
}

// Reading asks for no permission to write, and changes nothing: no version step, no
// journal mode, no file made.
TEST_F(HistoryTest, AReaderWritesNothing) {
  struct Case {
    const char* label;
    std::function<void(const std::string& path)> make;
    std::string refusal;  ///< empty: read
  };
  const std::vector<Case> cases = {
      {"a history with a rollback journal",
       [](const std::string& path) {
         HistoryStore(path).Record(NumberedCheck(0));
         RunSql(path, "PRAGMA journal_mode=DELETE");
       },
       ""},
      {"an older history",
       [](const std::string& path) {
         SqliteDatabase database(path, std::chrono::seconds(1));
         MigrateHistoryForTest(database, HistorySchemaVersion() - 1);
       },
       "it was written by an older Lanterix (history version " +
           std::to_string(HistorySchemaVersion() - 1) + "; this one reads " +
           std::to_string(HistorySchemaVersion()) +
           "): the next check recorded in it brings it up to date"},
      {"an empty file", [](const std::string& path) { std::ofstream{path}; },
       "it holds no history yet"},
      {"no file", [](const std::string&) {}, "cannot open it"},
  };
  for (const Case& c : cases) {
    const std::string path = FileNamed(std::string(c.label) + "/history.sqlite");
    fs::create_directory(fs::path(path).parent_path());
    c.make(path);
    const auto listing = [&] {
      std::set<std::string> names;
      for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        names.insert(entry.path().filename().string() + " " +
                     std::to_string(fs::is_regular_file(entry) ? fs::file_size(entry) : 0));
      return names;
    };
    const std::set<std::string> before = listing();
    const std::string version = fs::exists(path) ? RunSql(path, "PRAGMA user_version") : "";
    try {
      const HistoryStore store(path, HistoryAccess::Read);
      EXPECT_EQ(c.refusal, "") << c.label;
      EXPECT_EQ(store.LastSeen(kNetwork).size(), 100u) << c.label;
    } catch (const HistoryError& error) {
      EXPECT_NE(c.refusal, "") << c.label << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find("\"" + path + "\": " + c.refusal),
                std::string::npos)
          << error.what();
    }
    EXPECT_EQ(listing(), before) << c.label;
    if (fs::exists(path)) {
      EXPECT_EQ(RunSql(path, "PRAGMA user_version"), version) << c.label;
      EXPECT_NE(RunSql(path, "PRAGMA journal_mode"), "wal") << c.label;
    }
  }
}

}  // namespace

// Each step of the file's tables, from a history as the version before it left it.
struct MigrationCase {
  const char* step;
  /// SQL that fills the history of the version before the step; {MINUTE n} stands for
  /// the test clock's minute n in the file's milliseconds.
  std::string before;
  std::function<void(HistoryStore& store)> expect;
};

std::string WithMinutes(std::string sql) {
  for (std::size_t at; (at = sql.find("{MINUTE ")) != std::string::npos;) {
    const std::size_t end = sql.find('}', at);
    const long long minute = std::stoll(sql.substr(at + 8, end - at - 8));
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
        HistoryTest::Minute(minute).time_since_epoch());
    sql.replace(at, end + 1 - at, std::to_string(millis.count()));
  }
  return sql;
}

// A host of the office network that was alive at minute 0, dead from minute 1 and went at
// minute 3; back at minute 4.
const std::string kOneHost = R"(
  INSERT INTO networks(id, file) VALUES (1, '/etc/lanterix/office.nwd');
  INSERT INTO hosts VALUES (1, 1, '10.0.0.5', 'pc', {MINUTE 0}, {MINUTE 4}, {MINUTE 4}, '',
                            NULL, '', 'alive', {MINUTE 4}, 1, 0, NULL);
  INSERT INTO texts VALUES (1, 'alive'), (2, 'dead');
  INSERT INTO spans VALUES (1, 1, {MINUTE 0}, {MINUTE 5}, 5);
)";

// The same host once hosts keep their steadiness.
const std::string kOneSteadyHost = R"(
  INSERT INTO networks(id, file) VALUES (1, '/etc/lanterix/office.nwd');
  INSERT INTO hosts VALUES (1, 1, '10.0.0.5', 'pc', {MINUTE 0}, {MINUTE 4}, {MINUTE 4}, '',
                            NULL, '', 'alive', {MINUTE 4}, 1, 0, NULL, 0, NULL, 0);
  INSERT INTO texts VALUES (1, 'alive'), (2, 'dead');
  INSERT INTO spans VALUES (1, 1, {MINUTE 0}, {MINUTE 5}, 5);
)";

void ExpectKinds(const std::vector<LoggedChange>& log, const std::vector<ChangeKind>& kinds) {
  ASSERT_EQ(log.size(), kinds.size());
  for (std::size_t n = 0; n < log.size(); ++n) EXPECT_EQ(log[n].kind, kinds[n]) << n;
}

const MigrationCase kMigrationCases[] = {
    {"wake passwords", kOneHost,
     [](HistoryStore& store) { EXPECT_EQ(store.LastSeen(HistoryTest::kNetwork).size(), 1u); }},
    {"change kinds", kOneHost + R"(
       INSERT INTO changes VALUES ({MINUTE 1}, 1, 1, 2, 1, 0, 0, NULL, NULL),
                                  ({MINUTE 3}, 1, 2, 2, 0, 0, 2, NULL, NULL),
                                  ({MINUTE 4}, 1, 2, 1, 0, 1, 1, NULL, NULL);
     )",
     [](HistoryStore& store) {
       const auto log = store.Changes(HistoryTest::kNetwork, HistoryTest::Minute(0));
       ExpectKinds(log, {ChangeKind::Changed, ChangeKind::Went, ChangeKind::Came});
       ASSERT_EQ(log.size(), 3u);
       EXPECT_EQ(log[1].fromState, "dead");
       EXPECT_EQ(log[2].toState, "alive");
       EXPECT_EQ(log[2].at, HistoryTest::Minute(4));
       ExpectKinds(store.Changes(HistoryTest::kNetwork, HistoryTest::Minute(0),
                                 ChangeSelection::Announced),
                   {ChangeKind::Went, ChangeKind::Came});
     }},
    {"last seen of changes", kOneHost + R"(
       INSERT INTO changes VALUES ({MINUTE 1}, 1, 0, 1, 2, 1, 0, NULL, NULL);
     )",
     [](HistoryStore& store) {
       store.Record(HistoryTest::Check(HistoryTest::Minute(6), {HistoryTest::Seen("10.0.0.5", 'D')}));
       const auto log = store.Changes(HistoryTest::kNetwork, HistoryTest::Minute(0));
       ExpectKinds(log, {ChangeKind::Changed, ChangeKind::Changed});
       ASSERT_EQ(log.size(), 2u);
       EXPECT_EQ(log[0].lastSeen, std::nullopt);  // not known then
       EXPECT_EQ(log[1].lastSeen, HistoryTest::Minute(4));
     }},
    // The passwords move to a file that only its owner may read; no byte of them stays in
    // the history, which others may be allowed to read.
    {"wake passwords out", kOneHost + R"(
       INSERT INTO wake_passwords VALUES ('02:00:00:00:00:01', 'c0-ff-ee-01-23-45'),
                                         ('02:00:00:00:00:02', 'de-ad-be-ef');
     )",
     [](HistoryStore& store) {
       const WakePasswordFile kept(WakePasswordFileOf(store.Path()));
       EXPECT_EQ(kept.Of("02-00-00-00-00-01"), "c0-ff-ee-01-23-45");
       EXPECT_EQ(kept.Of("02:00:00:00:00:02"), "de-ad-be-ef");
       EXPECT_EQ(fs::status(kept.Path()).permissions() & fs::perms::mask, fs::perms(0600));
       EXPECT_EQ(RunSql(store.Path(), "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'wake%'"),
                 "0");
       EXPECT_EQ(store.LastSeen(HistoryTest::kNetwork).size(), 1u);
     }},
    // Each network keeps the file's last pruning time as its own.
    {"pruning per network", kOneHost + "UPDATE upkeep SET pruned = {MINUTE 4};",
     [](HistoryStore& store) {
       EXPECT_EQ(RunSql(store.Path(), "SELECT pruned FROM networks"),
                 WithMinutes("{MINUTE 4}"));
       EXPECT_EQ(RunSql(store.Path(), "SELECT count(*) FROM sqlite_schema WHERE name = 'upkeep'"),
                 "0");
     }},
    // A host taken out of the file and put back is not checked in between.
    {"unlisted stretches", kOneHost,
     [](HistoryStore& store) {
       const auto check = [&](long long minute, std::vector<HostObservation> hosts) {
         store.Record(HistoryTest::Check(HistoryTest::Minute(minute), std::move(hosts)));
       };
       check(6, {HistoryTest::Seen("10.0.0.9", 'A')});
       check(7, {HistoryTest::Seen("10.0.0.5", 'A'), HistoryTest::Seen("10.0.0.9", 'A')});
       const auto unlisted = store.UnlistedStretches(HistoryTest::kNetwork, HistoryTest::Minute(0),
                                                     HistoryTest::Minute(10));
       ASSERT_EQ(unlisted.size(), 1u);
       EXPECT_EQ(unlisted[0].first, "10.0.0.5");
       EXPECT_EQ(unlisted[0].second, (TimeStretch{HistoryTest::Minute(4), HistoryTest::Minute(7)}));
     }},
    // Messages about a check's changes wait in the outbox, put in with the check.
    {"outbox", kOneHost,
     [](HistoryStore& store) {
       store.Record(HistoryTest::Check(HistoryTest::Minute(6), {HistoryTest::Seen("10.0.0.5", 'D')}), 1,
                    [](const std::vector<HostChange>& changes) {
                      return std::vector<std::pair<std::string, std::string>>{
                          {"ntfy://a/x", RoundText(NoticeRoundOf(changes, "Office", "", HistoryTest::Minute(6)))}};
                    });
       const auto waiting = HistoryOutbox(store.Path()).Waiting("ntfy://a/x", 0);
       ASSERT_EQ(waiting.size(), 1u);
       ASSERT_EQ(waiting[0].round.changes.size(), 1u);
       EXPECT_EQ(waiting[0].round.changes[0].kind, "went");
       EXPECT_EQ(waiting[0].round.changes[0].address, "10.0.0.5");
      }},
    // A history of before keeps its hosts; the host's card, known from then, moves.
    {"strangers", kOneHost + "UPDATE hosts SET mac = '00-11-22-33-44-55', mac_seen = {MINUTE 4};",
     [](HistoryStore& store) {
       const auto changes = store.RecordSightings(
           HistoryTest::kNetwork,
           {{"00:11:22:33:44:55", "10.0.0.57"}, {"00:aa:bb:cc:dd:ee", "10.0.0.60"}},
           {"10.0.0.5"}, HistoryTest::Minute(6), {});
       ASSERT_EQ(changes.size(), 2u);
       EXPECT_EQ(changes[0].kind, ChangeKind::Moved);  // in MAC order
       EXPECT_EQ(changes[0].listedAddress, "10.0.0.5");
       EXPECT_EQ(changes[1].kind, ChangeKind::New);
       EXPECT_EQ(store.Strangers(HistoryTest::kNetwork).size(), 1u);
      }},
    // Every host begins steady; three lossy checks make it unsteady, a good one steady.
    {"steadiness of hosts", kOneHost,
     [](HistoryStore& store) {
       std::vector<ChangeKind> announced;
       for (const auto& [minute, replies] : {std::pair{6, 1}, {7, 1}, {8, 1}, {9, 4}}) {
         for (const HostChange& change : store.Record(HistoryTest::Check(
                  HistoryTest::Minute(minute), {HistoryTest::Answering("10.0.0.5", replies)})))
           announced.push_back(change.kind);
       }
       EXPECT_EQ(announced, (std::vector{ChangeKind::Unsteady, ChangeKind::Steady}));
       ExpectKinds(store.Changes(HistoryTest::kNetwork, HistoryTest::Minute(0)),
                   {ChangeKind::Unsteady, ChangeKind::Steady});
     }},
    // A host's replies are kept from the first check after the step on.
    {"replies of hosts", kOneSteadyHost,
     [](HistoryStore& store) {
       store.Record(HistoryTest::Check(HistoryTest::Minute(6),
                                       {HistoryTest::Answering("10.0.0.5", 3)}));
       const auto kept = store.Replies(HistoryTest::kNetwork, "10.0.0.5", HistoryTest::Minute(0),
                                       HistoryTest::Minute(10));
       ASSERT_EQ(kept.size(), 1u);
       EXPECT_EQ(kept[0].received, 3);
       EXPECT_EQ(kept[0].medianUs, 1000);
     }},
    // A stranger known from before has never been asked for its name.
    {"names asked of strangers", kOneSteadyHost + R"(
       INSERT INTO devices(network, mac, first_seen, last_seen)
         VALUES (1, '00:aa:bb:cc:dd:ee', {MINUTE 4}, {MINUTE 4});
       INSERT INTO device_addresses VALUES (1, '10.0.0.60', {MINUTE 4}, {MINUTE 4});
     )",
     [](HistoryStore& store) {
       const std::vector<Sighting> seen = {{"00:aa:bb:cc:dd:ee", "10.0.0.60"}};
       EXPECT_EQ(store.StrangersToName(HistoryTest::kNetwork, seen, {}, HistoryTest::Minute(0)), seen);
       EXPECT_TRUE(store.NameStranger(HistoryTest::kNetwork, "00:aa:bb:cc:dd:ee", "", HistoryTest::Minute(6)));
       EXPECT_TRUE(store.StrangersToName(HistoryTest::kNetwork, seen, {}, HistoryTest::Minute(6)).empty());
     }},
};

TEST_F(HistoryTest, EachStepBringsTheVersionBeforeItUpToDateWithItsData) {
  for (const MigrationCase& migration : kMigrationCases) {
    const std::string path = FileNamed(std::string(migration.step) + ".sqlite");
    const int before = HistoryVersionAfter(migration.step) - 1;
    {
      SqliteDatabase database(path, std::chrono::seconds(1));
      MigrateHistoryForTest(database, before);
      database.Execute(WithMinutes(migration.before).c_str());
    }
    ASSERT_EQ(RunSql(path, "PRAGMA user_version"), std::to_string(before)) << migration.step;
    {
      SCOPED_TRACE(migration.step);
      HistoryStore store(path);
      migration.expect(store);
    }
    EXPECT_EQ(RunSql(path, "PRAGMA user_version"), std::to_string(HistorySchemaVersion()))
        << migration.step;
    EXPECT_EQ(RunSql(path, "PRAGMA integrity_check"), "ok") << migration.step;
    for (const char* suffix : {"", "-wal"}) {
      const std::string bytes = ReadBytes(path + suffix);
      EXPECT_EQ(bytes.find("c0-ff-ee"), std::string::npos) << migration.step << suffix;
    }
  }
}
