// Windows build: the system's own interpreter and tools.
#include "engine/commandplan.h"
#include "engine/toollocator.h"

#include "model/utf8path.h"
#include "model/win32text.h"

#include <windows.h>

#include <filesystem>

std::vector<std::string> ToolSearchFolders() {
  return {"C:\\Windows", "C:\\Windows\\System", "C:\\Windows\\System32"};
}

std::string InterpreterProgram() { return "cmd"; }

// The wide API's current directory, as cmd shows it in its prompt.
std::string WorkingDirectory() { return FolderName(std::filesystem::current_path()); }

std::string InterpreterText(const std::string& text) { return CodePageFromUtf8(text, CP_OEMCP); }

std::string Utf8FromInterpreterText(std::string_view text) {
  return Utf8FromCodePage(text, CP_OEMCP);
}

std::string JoinPath(const std::string& folder, const std::string& fileName) {
  return folder + "\\" + fileName;
}

std::string QuoteArgumentForInterpreter(const std::string& argument) {
  return QuoteForWindowsInterpreter(argument);
}
