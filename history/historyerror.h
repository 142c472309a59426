#pragma once

#include <stdexcept>
#include <string>

/// The history file cannot be used: it cannot be opened, is no Lanterix history, was
/// written by a newer Lanterix, or a read or write failed. The message names the file and
/// the reason.
class HistoryError : public std::runtime_error {
public:
  HistoryError(const std::string& path, const std::string& reason)
      : std::runtime_error("Cannot use the history file \"" + path + "\": " + reason) {}
};
