#include "history/historypath.h"

#include "model/userfolders.h"
#include "model/utf8path.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string DefaultHistoryPath() {
  return Utf8FromPath(XdgFolder("XDG_STATE_HOME", fs::path(".local") / "state") / "lanterix" /
                      "history.sqlite");
}

std::string NetworkOfFile(const std::string& descriptionFile) {
  std::error_code error;
  const fs::path file = fs::absolute(PathFromUtf8(descriptionFile), error);
  const fs::path resolved = fs::weakly_canonical(file, error);
  return Utf8FromPath(error ? file.lexically_normal() : resolved);
}
