#include "history/noticeoutbox.h"

#include "history/historyerror.h"
#include "history/historyschema.h"
#include "history/historytime.h"
#include "history/sqlitedatabase.h"

HistoryOutbox::HistoryOutbox(std::string path, std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), busyTimeout_(busyTimeout) {}

HistoryOutbox::~HistoryOutbox() = default;

SqliteDatabase& HistoryOutbox::Database() {
  if (!database_) {
    PrepareHistoryFile(path_);
    auto database = std::make_unique<SqliteDatabase>(path_, busyTimeout_);
    OpenHistorySchema(*database);
    database_ = std::move(database);
  }
  return *database_;
}

std::vector<StoredRound> HistoryOutbox::Waiting(const std::string& channel, std::int64_t afterId) {
  const std::lock_guard lock(mutex_);
  SqliteDatabase& database = Database();
  std::vector<StoredRound> waiting;
  SqliteStatement& query = database.Prepared(
      "SELECT id, queued, round FROM outbox WHERE channel = ?1 AND id > ?2 ORDER BY id");
  query.Bind(channel, afterId);
  while (query.Step()) {
    // A round this program cannot read (written by a newer one) is left where it is.
    if (auto round = RoundFromText(query.Text(2)))
      waiting.push_back({query.Integer(0), std::move(*round), TimeOf(query.Integer(1))});
  }
  return waiting;
}

ChannelPace HistoryOutbox::Pace(const std::string& channel) {
  const std::lock_guard lock(mutex_);
  SqliteStatement& query = Database().Prepared(
      "SELECT failures, retry_at, last_sent FROM outbox_channels WHERE channel = ?1");
  query.Bind(channel);
  ChannelPace pace;
  if (query.Step()) {
    pace = {static_cast<int>(query.Integer(0)), TimeOf(query.OptionalInteger(1)),
            TimeOf(query.OptionalInteger(2))};
    query.Reset();
  }
  return pace;
}

void HistoryOutbox::Sent(const std::string& channel, const std::vector<std::int64_t>& ids,
                         NoticeTime time) {
  const std::lock_guard lock(mutex_);
  SqliteDatabase& database = Database();
  SqliteTransaction transaction(database);
  for (const std::int64_t id : ids)
    database.Prepared("DELETE FROM outbox WHERE id = ?1 AND channel = ?2").Bind(id, channel).Run();
  database
      .Prepared("INSERT OR REPLACE INTO outbox_channels(channel, failures, retry_at, last_sent) "
                "VALUES (?1, 0, NULL, ?2)")
      .Bind(channel, Millis(time))
      .Run();
  transaction.Commit();
}

void HistoryOutbox::Failed(const std::string& channel, int failures, NoticeTime retryAt) {
  const std::lock_guard lock(mutex_);
  SqliteDatabase& database = Database();
  database
      .Prepared("INSERT INTO outbox_channels(channel, failures, retry_at, last_sent) "
                "VALUES (?1, ?2, ?3, NULL) ON CONFLICT(channel) DO UPDATE SET "
                "failures = excluded.failures, retry_at = excluded.retry_at")
      .Bind(channel, failures, Millis(retryAt))
      .Run();
}
