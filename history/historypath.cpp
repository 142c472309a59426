#include "history/historypath.h"

#include "model/utf8path.h"

#include <cstdlib>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = ::getpwuid(::getuid());
  return user && user->pw_dir ? user->pw_dir : "/";
}

}  // namespace

std::string DefaultHistoryPath() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  const fs::path base = stateHome && fs::path(stateHome).is_absolute()
                            ? fs::path(stateHome)
                            : HomeFolder() / ".local" / "state";
  return Utf8FromPath(base / "lanterix" / "history.sqlite");
}

std::string NetworkOfFile(const std::string& descriptionFile) {
  std::error_code error;
  const fs::path file = fs::absolute(PathFromUtf8(descriptionFile), error);
  const fs::path resolved = fs::weakly_canonical(file, error);
  return Utf8FromPath(error ? file.lexically_normal() : resolved);
}
