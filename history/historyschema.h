#pragma once

#include <string>
#include <string_view>

class SqliteDatabase;

/// The history version this program writes (PRAGMA user_version of the file).
int HistorySchemaVersion();

/// Looks at path before SQLite touches it: a file that exists must be empty or start
/// with SQLite's header; a missing file gets its missing folders (rwx for the owner only).
/// Throws HistoryError.
void PrepareHistoryFile(const std::string& path);

/// Refuses, before anything is written, a database that holds other data or was written
/// by a newer version; then turns on write-ahead logging and brings a new or older history
/// to this version, one step per version, all in one transaction. Throws HistoryError.
void OpenHistorySchema(SqliteDatabase& database);

/// For tests of the steps: the version a history has after the step called step (such as
/// "change kinds"), so that a test can make a history of the version before it.
int HistoryVersionAfter(std::string_view step);

/// For tests of the steps: brings a new or older history to version (at most
/// HistorySchemaVersion()) in one transaction, as that version's program left it.
void MigrateHistoryForTest(SqliteDatabase& database, int version);
