#include "model/secretfile.h"

#include "model/atomicfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SourceName(const std::string& source) {
  return source == kSecretFromStandardInput ? std::string("standard input")
                                            : "\"" + source + "\"";
}

[[noreturn]] void Refuse(std::string_view purpose, const std::string& source,
                         const std::string& reason) {
  throw SecretFileError("Cannot read " + std::string(purpose) + " from " + SourceName(source) +
                        ": " + reason);
}

// Who besides the owner may read a file of this mode; empty when nobody.
std::string OtherReaders(mode_t mode) {
  const bool group = (mode & S_IRGRP) != 0;
  const bool others = (mode & S_IROTH) != 0;
  if (group && others) return "its group and all others";
  if (group) return "its group";
  if (others) return "all others";
  return {};
}

// The file at path, opened without waiting for a writer (a FIFO) and checked before a
// byte is read; fstat looks at what was opened, not at what the name may point to later.
int OpenSecretFile(const std::string& path, std::string_view purpose) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) Refuse(purpose, path, std::strerror(errno));
  struct stat status {};
  std::string problem;
  if (::fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    problem = "it is a folder";
  } else if (!S_ISREG(status.st_mode)) {
    problem = "it is not a regular file";
  } else if (const std::string readers = OtherReaders(status.st_mode); !readers.empty()) {
    problem = readers + " may read it; make it readable by its owner only (chmod 600 " + path +
              ")";
  }
  if (!problem.empty()) {
    ::close(fd);
    Refuse(purpose, path, problem);
  }
  return fd;
}

std::string ReadAll(int fd, std::string_view purpose, const std::string& source) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      Refuse(purpose, source, std::strerror(errno));
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kLongestSecret)
      Refuse(purpose, source, "it holds more than " + std::to_string(kLongestSecret / 1024) +
                                  " KiB, more than any secret");
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string ReadSecret(const std::string& source, std::string_view purpose) {
  if (source == kSecretFromStandardInput) return ReadAll(STDIN_FILENO, purpose, source);
  const int fd = OpenSecretFile(source, purpose);
  // Regular files never block; the rest of the reading waits as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  try {
    std::string secret = ReadAll(fd, purpose, source);
    ::close(fd);
    return secret;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::optional<std::string> ReadSecretFileIfAny(const std::string& path,
                                               std::string_view purpose) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return std::nullopt;
  return ReadSecret(path, purpose);
}

void WriteSecretFile(const std::string& path, std::string_view secret, std::string_view purpose) {
  try {
    WriteFileAtomically(path, secret, FileAccess::OwnerOnly);
  } catch (const FileWriteError& error) {
    throw SecretFileError("Cannot keep " + std::string(purpose) + " in \"" + path +
                          "\": " + error.Reason());
  }
}
