#include "history/sqlitedatabase.h"

#include "history/historyerror.h"

#include <sqlite3.h>

#include <cstring>
#include <thread>

SqliteStatement::SqliteStatement(const SqliteDatabase& database, const char* sql)
    : database_(database) {
  if (sqlite3_prepare_v3(database.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_,
                         nullptr) != SQLITE_OK) {
    database.FailedQuery();
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

bool SqliteStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result != SQLITE_DONE) {
    sqlite3_reset(statement_);
    database_.FailedQuery();
  }
  sqlite3_reset(statement_);
  return false;
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::optional<std::int64_t> SqliteStatement::OptionalInteger(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
  return Integer(column);
}

std::string SqliteStatement::Text(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::vector<std::uint8_t> SqliteStatement::Blob(int column) const {
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  if (!bytes) return {};
  return {bytes, bytes + sqlite3_column_bytes(statement_, column)};
}

void SqliteStatement::BindOne(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) database_.Fail("cannot bind");
}

void SqliteStatement::BindOne(int index, std::string_view value) {
  if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_STATIC,
                          SQLITE_UTF8) != SQLITE_OK) {
    database_.Fail("cannot bind");
  }
}

void SqliteStatement::BindOne(int index, const std::vector<std::uint8_t>& value) {
  if (sqlite3_bind_blob64(statement_, index, value.data(), value.size(), SQLITE_STATIC) !=
      SQLITE_OK) {
    database_.Fail("cannot bind");
  }
}

void SqliteStatement::BindOne(int index, std::nullopt_t) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) database_.Fail("cannot bind");
}

SqliteDatabase::SqliteDatabase(const std::string& path, std::chrono::milliseconds busyTimeout,
                               SqliteAccess access)
    : path_(path), busyTimeout_(busyTimeout) {
  const int mode = access == SqliteAccess::ReadOnly ? SQLITE_OPEN_READONLY
                                                    : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int result = sqlite3_open_v2(path.c_str(), &handle_, mode | SQLITE_OPEN_EXRESCODE, nullptr);
  if (result != SQLITE_OK) {
    const int error = handle_ ? sqlite3_system_errno(handle_) : 0;
    std::string reason = "cannot open it";
    reason += ": ";
    reason += error != 0 ? std::strerror(error) : sqlite3_errstr(result);
    sqlite3_close_v2(handle_);
    throw HistoryError(path, reason);
  }
  sqlite3_busy_timeout(handle_, static_cast<int>(busyTimeout.count()));
}

SqliteDatabase::~SqliteDatabase() {
  prepared_.clear();
  sqlite3_close_v2(handle_);
}

bool SqliteDatabase::IsReadOnly() const { return sqlite3_db_readonly(handle_, "main") == 1; }

void SqliteDatabase::KeepWriteAheadLogFiles() {
  int keep = 1;
  if (sqlite3_file_control(handle_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep) != SQLITE_OK) {
    Fail("cannot keep its write-ahead log");
  }
}

void SqliteDatabase::Execute(const char* sql) {
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("cannot write it");
  }
}

void SqliteDatabase::ExecuteWaiting(const char* sql) {
  const auto giveUp = std::chrono::steady_clock::now() + busyTimeout_;
  int result = SQLITE_OK;
  while ((result = sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (result != SQLITE_OK) Fail("cannot write it");
}

SqliteStatement& SqliteDatabase::Prepared(const char* sql) const {
  auto& statement = prepared_[sql];
  if (!statement) statement = std::make_unique<SqliteStatement>(*this, sql);
  return *statement;
}

std::int64_t SqliteDatabase::LastInsertedRow() const { return sqlite3_last_insert_rowid(handle_); }

int SqliteDatabase::RowsChanged() const { return sqlite3_changes(handle_); }

void SqliteDatabase::FailedQuery() const {
  // SQLite's own verdict on what the file is, from its first read.
  switch (sqlite3_errcode(handle_)) {
    case SQLITE_NOTADB: throw HistoryError(path_, "it is not an SQLite database");
    case SQLITE_CORRUPT: Fail("it is damaged");
    default: Fail(IsReadOnly() ? "cannot read it" : "cannot read or write it");
  }
}

void SqliteDatabase::Fail(const std::string& what) const {
  throw HistoryError(path_, what + ": " + sqlite3_errmsg(handle_));
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : database_(database) {
  database_.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  if (open_) sqlite3_exec(database_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
  database_.Execute("COMMIT");
  open_ = false;
}
