#pragma once

// Runs a program with an argument vector (no shell), feeds it standard input and
// collects its standard output (chunk by chunk, as read) and standard error. Shared by
// the platform tests and the platform benchmark.

#include "standins/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace runner {

struct Result {
  std::string out;
  std::string err;
  std::vector<std::string> outChunks;  // stdout as the reads returned it
  int exitCode = -1;                   // 128 + signal when killed
  bool timedOut = false;
  double seconds = 0;                  // from start to end of output and exit
  double firstOutputSeconds = -1;      // from start to the first stdout byte that
                                       // completes `awaited` (see Options)
};

struct Options {
  std::string input;              // written at start
  bool closeInput = true;         // close stdin after writing input
  double timeoutSeconds = 30;     // the program is killed after this long
  std::string awaited;            // firstOutputSeconds: when stdout first contains this
  bool stopWhenAwaited = false;   // kill the program once `awaited` has appeared
};

/// Options that write input at the start and then close standard input.
inline Options WithInput(std::string input) {
  Options options;
  options.input = std::move(input);
  return options;
}

/// Options that write input (if any), keep standard input open, and stop the program as
/// soon as its standard output contains awaited.
inline Options UntilOutput(std::string awaited, std::string input = {}) {
  Options options;
  options.input = std::move(input);
  options.closeInput = false;
  options.timeoutSeconds = 10;
  options.awaited = std::move(awaited);
  options.stopWhenAwaited = true;
  return options;
}

/// First executable called name in PATH, /usr/sbin or /sbin ("" when none).
inline std::string Which(const std::string& name) {
  std::string dirs = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && standin::IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

inline Result Run(const std::vector<std::string>& argv, const Options& options = {}) {
  using Clock = std::chrono::steady_clock;
  Result result;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    return result;
  std::signal(SIGPIPE, SIG_IGN);
  const auto start = Clock::now();
  const std::string path = argv[0].find('/') == std::string::npos ? Which(argv[0]) : argv[0];
  const pid_t pid = standin::StartProgram(path, argv, {in[0], out[1], err[1]});
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  if (!options.input.empty())
    [[maybe_unused]] auto n = ::write(in[1], options.input.data(), options.input.size());
  if (options.closeInput) ::close(in[1]);

  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  bool outOpen = true, errOpen = true, killed = false;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    const double left = options.timeoutSeconds - elapsed();
    if (left <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR) break;
    char buffer[65536];
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) {
        outOpen = false;
      } else {
        result.out.append(buffer, static_cast<std::size_t>(n));
        result.outChunks.emplace_back(buffer, static_cast<std::size_t>(n));
        if (!options.awaited.empty() && result.firstOutputSeconds < 0 &&
            result.out.find(options.awaited) != std::string::npos) {
          result.firstOutputSeconds = elapsed();
          if (options.stopWhenAwaited) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
          }
        }
      }
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::read(err[0], buffer, sizeof buffer);
      if (n <= 0) errOpen = false;
      else result.err.append(buffer, static_cast<std::size_t>(n));
    }
  }
  result.exitCode = standin::WaitProgram(pid);
  result.seconds = elapsed();
  if (killed && !result.timedOut && options.stopWhenAwaited) result.exitCode = 0;
  if (!options.closeInput) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  return result;
}

/// Text split at CR LF; a last piece without line end is kept, an empty one is not.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

/// Folder of the running program (the build's bin folder, where the stand-ins are).
inline std::string OwnFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

}  // namespace runner
