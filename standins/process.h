#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace standin {

/// Descriptors that replace a child's standard input, output and error; -1 keeps ours.
struct Redirections {
  int in = -1;
  int out = -1;
  int err = -1;
};

/// Starts the program at path with the argument vector args (args[0] included) and the
/// current environment, without any shell. The child dies with SIGKILL when this process
/// dies. Returns the child's id, or -1 with errno set when the program could not be
/// started (the exec failed in the child).
pid_t StartProgram(const std::string& path, const std::vector<std::string>& args,
                   Redirections redirections = {});

/// Waits for the child to end; its exit code, or 128 + signal number.
int WaitProgram(pid_t pid);

/// True when path names a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

}  // namespace standin
