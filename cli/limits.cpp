#include "cli/limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Pipe ends and process handles one running command keeps open, with room to spare.
constexpr rlim_t kFilesPerJob = 8;
// Files the program keeps open besides the commands' (its own, Qt's, the output).
constexpr rlim_t kFilesBesides = 64;
// Processes the user may need besides the commands' (this one, a shell, ...).
constexpr long kProcessesBesides = 32;

rlim_t RaiseOpenFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 1024;
  if (files.rlim_cur != files.rlim_max) {
    rlimit raised = files;
    raised.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  return files.rlim_cur;
}

// Processes that count against this user's process limit now.
long ProcessesOfThisUser() {
  long count = 0;
  const uid_t me = getuid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) == 0) {
        count += std::stoul(line.substr(4)) == me;
        break;
      }
    }
  }
  return count;
}

}  // namespace

JobLimit RaiseLimitsForJobs(int wished) {
  JobLimit limit{std::max(wished, 1), {}};
  const rlim_t files = RaiseOpenFileLimit();
  if (files != RLIM_INFINITY) {
    const rlim_t byFiles = files > kFilesBesides ? (files - kFilesBesides) / kFilesPerJob : 1;
    if (byFiles < static_cast<rlim_t>(limit.jobs)) {
      limit.jobs = static_cast<int>(std::max<rlim_t>(byFiles, 1));
      limit.reason = "the limit of " + std::to_string(files) + " open files";
    }
  }
  rlimit processes{};
  // Root is not held to the process limit.
  if (geteuid() != 0 && getrlimit(RLIMIT_NPROC, &processes) == 0 &&
      processes.rlim_cur != RLIM_INFINITY) {
    const long spare = static_cast<long>(processes.rlim_cur) - ProcessesOfThisUser() -
                       kProcessesBesides;
    const long byProcesses = std::max(spare / 2, 1L);
    if (byProcesses < limit.jobs) {
      limit.jobs = static_cast<int>(byProcesses);
      limit.reason = "the limit of " + std::to_string(processes.rlim_cur) + " processes";
    }
  }
  return limit;
}
