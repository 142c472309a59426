#include "cli/atomicfile.h"

#include "model/wholewrite.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw FileWriteError("Cannot write " + path + ": " + std::strerror(error));
}

// A name in path's folder that starts with a dot and does not end like path, so that
// collectors reading "*.prom" and directory listings pass it over.
std::string TemporaryName(const std::string& path) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path target(path);
  const std::string suffix = std::to_string(random() % 1000000000);
  return (target.parent_path() / ("." + target.filename().string() + ".tmp" + suffix)).string();
}

// Creates a new file that nobody else has opened; O_EXCL rules out an existing file or a
// link planted under the chosen name. Mode 0666 lets the umask decide, as for any new file.
int CreateTemporary(const std::string& path, std::string& temporary) {
  constexpr int kAttempts = 100;
  for (int i = 0; i < kAttempts; ++i) {
    temporary = TemporaryName(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes, keeps the old file's permissions, flushes; returns 0 or the first errno.
int FillTemporary(int fd, const std::string& path, std::string_view bytes) {
  if (!WriteAll(fd, bytes)) return errno;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd, old.st_mode & 07777) != 0)
    return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) Fail(path, errno);
  int error = FillTemporary(fd, path, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    Fail(path, error);
  }
}
