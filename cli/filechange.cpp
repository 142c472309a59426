#include "cli/filechange.h"

#include "model/utf8path.h"

FileChangeWatch::FileChangeWatch(std::string path) : path_(std::move(path)), seen_(Look()) {}

bool FileChangeWatch::Changed() {
  const Stamp now = Look();
  const bool changed = !(now == seen_);
  seen_ = now;
  return changed;
}

FileChangeWatch::Stamp FileChangeWatch::Look() const {
  const std::filesystem::path path = PathFromUtf8(path_);
  std::error_code ec;
  Stamp stamp;
  stamp.modified = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  stamp.size = std::filesystem::file_size(path, ec);
  if (ec) stamp.size = 0;  // a pipe has none
  stamp.exists = true;
  return stamp;
}
