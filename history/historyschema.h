#pragma once

#include <string>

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
