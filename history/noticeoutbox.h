#pragma once

#include "history/historyrecords.h"
#include "notify/outbox.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

class SqliteDatabase;

/// The outbox of the history file at path: the rounds that wait for their channels, put in
/// by HistoryStore::Record with the check that announced them, and each channel's pace.
/// Opens the file for writing on first use, on a connection of its own (the notifications'
/// threads use it, one at a time); a file that cannot be used throws HistoryError, and is
/// opened afresh at the next use.
class HistoryOutbox final : public IOutbox {
public:
  explicit HistoryOutbox(std::string path,
                         std::chrono::milliseconds busyTimeout = HistoryOptions{}.busyTimeout);
  ~HistoryOutbox() override;

  std::vector<StoredRound> Waiting(const std::string& channel, std::int64_t afterId) override;
  ChannelPace Pace(const std::string& channel) override;
  void Sent(const std::string& channel, const std::vector<std::int64_t>& ids,
            NoticeTime time) override;
  void Failed(const std::string& channel, int failures, NoticeTime retryAt) override;

private:
  SqliteDatabase& Database();

  std::string path_;
  std::chrono::milliseconds busyTimeout_;
  std::mutex mutex_;
  std::unique_ptr<SqliteDatabase> database_;
};
