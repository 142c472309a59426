#include "model/utf8path.h"

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& fileName) {
  return fs::path(std::u8string(fileName.begin(), fileName.end()));
}

std::string Utf8FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string FolderName(const fs::path& folder) {
  fs::path native = folder;
  native.make_preferred();
  std::string name = Utf8FromPath(native);
  const std::size_t rootLength = Utf8FromPath(native.root_path()).size();
  constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);
  while (name.size() > rootLength && name.back() == kSeparator) name.pop_back();
  return name;
}

std::string FolderOfFile(const std::string& fileName, const std::string& currentDirectory) {
  const fs::path folder = PathFromUtf8(fileName).parent_path();
  if (folder.empty()) return currentDirectory;
  return FolderName(folder);
}
