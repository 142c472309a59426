#pragma once

#include <filesystem>
#include <string>

/// How many commands may run at once within this process's limits, after raising the
/// soft limit on open files as far as the hard limit allows. Each running command holds
/// an interpreter and a tool (two processes) and a handful of pipe ends.
struct JobLimit {
  int jobs = 1;
  std::string reason;  ///< what limits it, when it is below the wish
};
JobLimit RaiseLimitsForJobs(int wished);

/// The tasks (threads of every process) whose real user is user, as the process folders
/// under procRoot ("/proc") show them: what the limit on processes counts.
long TasksOfUser(const std::filesystem::path& procRoot, unsigned long user);
