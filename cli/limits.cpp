#include "cli/limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Pipe ends and process handles one running command keeps open, with room to spare.
constexpr rlim_t kFilesPerJob = 8;
// Files the program keeps open besides the commands' (its own, Qt's, the output).
constexpr rlim_t kFilesBesides = 64;
// Tasks left to the user besides the commands' (threads yet to start, a shell, ...).
constexpr long kTasksBesides = 32;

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

// The number after a "Name:" line's colon, or nullopt.
std::optional<unsigned long> FieldNumber(const std::string& line, std::string_view name) {
  if (!line.starts_with(name)) return std::nullopt;
  std::istringstream value(line.substr(name.size()));
  unsigned long number = 0;
  if (!(value >> number)) return std::nullopt;
  return number;
}

// The real user and the threads of one process, from its status file.
std::optional<std::pair<unsigned long, unsigned long>> UserAndThreads(
    const std::filesystem::path& status) {
  std::ifstream in(status);
  std::optional<unsigned long> user;
  for (std::string line; std::getline(in, line);) {
    if (!user) user = FieldNumber(line, "Uid:");
    if (const auto threads = FieldNumber(line, "Threads:"); threads && user) {
      return std::make_pair(*user, *threads);
    }
  }
  return std::nullopt;
}

}  // namespace

long TasksOfUser(const std::filesystem::path& procRoot, unsigned long user) {
  long count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(procRoot, error)) {
    // Only the process folders; "self" and "thread-self" name one of them again.
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (const auto found = UserAndThreads(entry.path() / "status"); found && found->first == user) {
      count += static_cast<long>(found->second);
    }
  }
  return count;
}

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
    // The limit counts every thread of the user's processes (tasks), ours included.
    const long spare = static_cast<long>(processes.rlim_cur) - TasksOfUser("/proc", getuid()) -
                       kTasksBesides;
    const long byProcesses = std::max(spare / 2, 1L);
    if (byProcesses < limit.jobs) {
      limit.jobs = static_cast<int>(byProcesses);
      limit.reason = "the limit of " + std::to_string(processes.rlim_cur) + " processes";
    }
  }
  return limit;
}
