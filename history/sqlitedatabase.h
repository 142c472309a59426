#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteDatabase;

/// A prepared statement. Values are bound as parameters, never written into the SQL.
/// Failures throw HistoryError naming the database's file.
class SqliteStatement {
public:
  SqliteStatement(const SqliteDatabase& database, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  /// Resets the statement and binds values to ?1, ?2, ... in order. Texts are not copied:
  /// they must outlive the run (bind and run in one expression, or bind named strings).
  template <typename... Values>
  SqliteStatement& Bind(const Values&... values) {
    Reset();
    int index = 0;
    (BindOne(++index, values), ...);
    return *this;
  }

  /// Runs to the next row: true when one is ready; false at the end, which resets.
  bool Step();
  /// Runs to the end.
  void Run();
  /// Runs to the end and gives every row as readRow(*this) makes it.
  template <typename ReadRow>
  auto Rows(ReadRow readRow) -> std::vector<decltype(readRow(*this))> {
    std::vector<decltype(readRow(*this))> rows;
    while (Step()) rows.push_back(readRow(*this));
    return rows;
  }
  /// Ends the statement early, so it holds no read lock.
  void Reset();

  std::int64_t Integer(int column) const;
  std::optional<std::int64_t> OptionalInteger(int column) const;
  std::string Text(int column) const;
  /// A blob's bytes (none for NULL).
  std::vector<std::uint8_t> Blob(int column) const;

private:
  void BindOne(int index, std::int64_t value);
  void BindOne(int index, int value) { BindOne(index, std::int64_t{value}); }
  void BindOne(int index, bool value) { BindOne(index, std::int64_t{value}); }
  void BindOne(int index, std::string_view value);
  void BindOne(int index, const std::string& value) { BindOne(index, std::string_view(value)); }
  void BindOne(int index, std::nullopt_t);
  /// Bound as a blob; not copied either.
  void BindOne(int index, const std::vector<std::uint8_t>& value);
  template <typename T>
  void BindOne(int index, const std::optional<T>& value) {
    if (value) {
      BindOne(index, *value);
    } else {
      BindOne(index, std::nullopt);
    }
  }

  const SqliteDatabase& database_;
  sqlite3_stmt* statement_ = nullptr;
};

/// How a database file is opened.
enum class SqliteAccess {
  ReadWrite,  ///< created when missing
  ReadOnly,   ///< never created or written, not even its journal mode
};

/// An open SQLite database file.
class SqliteDatabase {
public:
  /// Opens path (creating it for ReadWrite when missing); throws HistoryError.
  SqliteDatabase(const std::string& path, std::chrono::milliseconds busyTimeout,
                 SqliteAccess access = SqliteAccess::ReadWrite);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  const std::string& Path() const { return path_; }
  sqlite3* Handle() const { return handle_; }
  bool IsReadOnly() const;
  /// Leaves the write-ahead log and its index in place when the last connection closes
  /// (emptied), so that a reader who may not create files in the folder can open the
  /// database after every writer has gone.
  void KeepWriteAheadLogFiles();

  /// Runs SQL without parameters (one or more statements).
  void Execute(const char* sql);
  /// The same for SQL that SQLite does not wait for while another program holds the file
  /// (such as turning on write-ahead logging): tries again until the busy timeout.
  void ExecuteWaiting(const char* sql);
  /// The statement for sql, prepared once and kept; sql must live as long as the
  /// database (a string literal).
  SqliteStatement& Prepared(const char* sql) const;
  /// The first column of the first row of a query; none when it gives no row.
  template <typename... Values>
  std::optional<std::int64_t> QueryOptionalInteger(const char* sql, const Values&... values) const {
    SqliteStatement& query = Prepared(sql);
    query.Bind(values...);
    if (!query.Step()) return std::nullopt;
    const std::int64_t value = query.Integer(0);
    query.Reset();
    return value;
  }
  /// The same for a query that always gives a row, such as a pragma.
  template <typename... Values>
  std::int64_t QueryInteger(const char* sql, const Values&... values) const {
    if (const auto value = QueryOptionalInteger(sql, values...)) return *value;
    Fail("a row is missing");
  }
  std::int64_t LastInsertedRow() const;
  /// How many rows the latest INSERT, UPDATE or DELETE changed.
  int RowsChanged() const;

  /// Throws HistoryError with what and SQLite's latest message.
  [[noreturn]] void Fail(const std::string& what) const;
  /// Throws HistoryError for a query that failed.
  [[noreturn]] void FailedQuery() const;

private:
  std::string path_;
  std::chrono::milliseconds busyTimeout_;
  sqlite3* handle_ = nullptr;
  mutable std::unordered_map<std::string_view, std::unique_ptr<SqliteStatement>> prepared_;
};

/// A write transaction: BEGIN IMMEDIATE takes the write lock at once (waiting up to the
/// busy timeout for another writer), so two programs take turns. Rolled back unless
/// committed.
class SqliteTransaction {
public:
  explicit SqliteTransaction(SqliteDatabase& database);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  void Commit();

private:
  SqliteDatabase& database_;
  bool open_ = true;
};
