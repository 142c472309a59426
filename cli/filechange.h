#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

/// Tells whether a file has changed since it was last looked at: its modification time,
/// its size, or whether it is there at all.
class FileChangeWatch {
public:
  /// Looks at the file for the first time.
  explicit FileChangeWatch(std::string path);
  /// True when the file looks different from the last look; looks anew each time.
  bool Changed();

private:
  struct Stamp {
    bool exists = false;
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp Look() const;

  std::string path_;
  Stamp seen_;
};
