#include "model/atomicfile.h"

#include "model/wholewrite.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw FileWriteError(path, std::strerror(error));
}

std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder;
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
// link planted under the chosen name. The umask has its say over mode, as for any new file.
int CreateTemporary(const std::string& path, mode_t mode, std::string& temporary) {
  constexpr int kAttempts = 100;
  for (int i = 0; i < kAttempts; ++i) {
    temporary = TemporaryName(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The permissions of the regular file at path (a link followed), if there is one.
std::optional<mode_t> ExistingMode(const std::string& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return std::nullopt;
  return old.st_mode & 07777;
}

// Sets the permissions asked for before any byte is in, writes, flushes; returns 0 or
// the first errno.
int FillTemporary(int fd, std::optional<mode_t> mode, std::string_view bytes) {
  if (mode && ::fchmod(fd, *mode) != 0) return errno;
  if (!WriteAll(fd, bytes)) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// Makes the rename itself last: the folder's entry is on the disk, not only its file.
// A file system that cannot flush a folder (EINVAL) has nothing more to do.
int SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  ::close(fd);
  return error;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
  // Created no more open than the file it replaces; a new file as the umask leaves it.
  const std::optional<mode_t> mode =
      access == FileAccess::OwnerOnly ? std::optional<mode_t>(0600) : ExistingMode(path);
  std::string temporary;
  const int fd = CreateTemporary(path, mode ? *mode & 0666 : 0666, temporary);
  if (fd < 0) Fail(path, errno);
  int error = FillTemporary(fd, mode, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    Fail(path, error);
  }
  if (const int syncError = SyncFolder(path); syncError != 0) Fail(path, syncError);
}

void CheckReplaceable(const std::string& path) {
  if (path.empty()) Fail(path, ENOENT);
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) Fail(path, EISDIR);
  // A trial file in the folder meets every obstacle the real one would.
  std::string temporary;
  const int fd = CreateTemporary(path, 0600, temporary);
  if (fd < 0) Fail(path, errno);
  ::close(fd);
  ::unlink(temporary.c_str());
}
