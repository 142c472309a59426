#include "engine/toollocator.h"

#include "model/utf8path.h"

#include <filesystem>
#include <system_error>

namespace {

// Only regular files count: a folder named ping.exe is no tool. Errors (a folder we
// may not search, say) count as "not there".
bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(PathFromUtf8(path), error);
}

}  // namespace

std::string FindWindowsCommand(const std::string& tool, IMessages& messages,
                               const std::vector<std::string>& searchFolders) {
  const std::string fileName = tool + ".exe";
  if (IsRegularFile(fileName)) return fileName;  // relative: the working directory
  for (const std::string& folder : searchFolders) {
    std::string path = JoinPath(folder, fileName);
    if (IsRegularFile(path)) return path;
  }
  messages.Show(tool == "ping" ? MessageKind::Error : MessageKind::Warning, "File error",
                "The Windows \"" + tool + "\" command has not been found!");
  return {};
}

std::string FindWindowsCommand(const std::string& tool, IMessages& messages) {
  return FindWindowsCommand(tool, messages, ToolSearchFolders());
}
