// Linux build: our own interpreter and stand-in tools, which lie beside the program in
// the build tree and in <prefix>/libexec/lanterix after installation.
#include "engine/commandplan.h"
#include "engine/toollocator.h"

#include "model/utf8path.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> ToolSearchFolders() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = program.parent_path();
  return {
      WithoutTrailingSeparator(folder.string()),
      WithoutTrailingSeparator((folder / LANTERIX_BINDIR_TO_LIBEXEC).lexically_normal().string())};
}

std::string InterpreterProgram() {
  for (const std::string& folder : ToolSearchFolders()) {
    const std::string path = JoinPath(folder, "cmd");
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0)
      return path;
  }
  return "cmd";
}

std::string WorkingDirectory() { return FolderName(std::filesystem::current_path()); }

std::string InterpreterText(const std::string& text) { return text; }

std::string Utf8FromInterpreterText(std::string_view text) { return std::string(text); }

std::string JoinPath(const std::string& folder, const std::string& fileName) {
  return folder + "/" + fileName;
}

// Our interpreter treats & | < > ^ % ( ) as plain characters but splits at blanks and tabs.
std::string QuoteArgumentForInterpreter(const std::string& argument) {
  return QuoteAfterLeadingBlanks(argument, " \t");
}
