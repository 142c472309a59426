// Windows build: the system's own interpreter and tools.
#include "tools/commandplan.h"
#include "tools/toollocator.h"

std::vector<std::string> ToolSearchFolders() {
  return {"C:\\Windows", "C:\\Windows\\System", "C:\\Windows\\System32"};
}

std::string InterpreterProgram() { return "cmd"; }

std::string JoinPath(const std::string& folder, const std::string& fileName) {
  return folder + "\\" + fileName;
}

std::string QuoteArgumentForInterpreter(const std::string& argument) {
  return QuoteForWindowsInterpreter(argument);
}
