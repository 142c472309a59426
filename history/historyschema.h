#pragma once

#include <string>
#include <string_view>

class SqliteDatabase;

/// The history version this program writes (PRAGMA user_version of the file).
int HistorySchemaVersion();

/// Looks at path before SQLite opens it for writing, by its name only (never opening it):
/// a folder is refused; a missing file gets its missing folders (rwx for the owner only).
/// Throws HistoryError.
void PrepareHistoryFile(const std::string& path);

/// Refuses, before anything is written, a database that holds other data or was written
/// by a newer version; then turns on write-ahead logging and brings a new or older history
/// to this version, one step per version, all in one transaction. Throws HistoryError.
void OpenHistorySchema(SqliteDatabase& database);

/// For a database opened to read only: refuses, as OpenHistorySchema does, other data and
/// a newer history, and also an older one (a reader brings nothing up to date). Returns
/// false for a file that holds no history yet (empty), true for one of this version.
/// Writes nothing, not even the journal mode. Throws HistoryError.
bool OpenHistorySchemaForReading(const SqliteDatabase& database);

/// For tests of the steps: the version a history has after the step called step (such as
/// "change kinds"), so that a test can make a history of the version before it.
int HistoryVersionAfter(std::string_view step);

/// For tests of the steps: brings a new or older history to version (at most
/// HistorySchemaVersion()) in one transaction, as that version's program left it.
void MigrateHistoryForTest(SqliteDatabase& database, int version);
