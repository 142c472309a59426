#pragma once

#include "model/computer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

/// A loaded description file.
struct NetworkDescription {
  std::string title;
  std::string dnsServer;
  TComputers hosts;

  bool operator==(const NetworkDescription& other) const;
};

/// The description file lanterix-check checks: read once at the start and, with --watch,
/// again whenever its modification time or size has changed.
class DescriptionFile {
public:
  explicit DescriptionFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  /// Reads the file. On failure returns nothing and sets error to one line that names the
  /// file: the data error, the system's reason, or that it lists no hosts.
  std::optional<NetworkDescription> Read(std::string& error);
  /// True when the file looks different from the last time Read or Changed looked at it:
  /// another modification time or size, or it came or went.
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
