#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

/// The permissions of the hidden new files (names starting with a dot) seen holding bytes
/// in folder while write runs on a thread of its own: write is run again, up to attempts
/// times, until one is seen. Empty when none ever was.
inline std::set<unsigned> ModesOfNewFilesWhile(const std::filesystem::path& folder,
                                               const std::function<void()>& write,
                                               int attempts = 50) {
  namespace fs = std::filesystem;
  std::set<unsigned> seen;
  for (int attempt = 0; attempt < attempts && seen.empty(); ++attempt) {
    std::atomic<bool> done = false;
    std::thread writer([&] {
      write();
      done = true;
    });
    while (!done) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".") || entry.file_size(ec) == 0 || ec) continue;
        const fs::perms mode = fs::status(entry.path(), ec).permissions() & fs::perms::mask;
        if (!ec) seen.insert(static_cast<unsigned>(mode));  // unless renamed meanwhile
      }
    }
    writer.join();
  }
  return seen;
}
