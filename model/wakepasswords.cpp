#include "model/wakepasswords.h"

#include "model/macaddress.h"
#include "model/secretfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

constexpr std::string_view kPurpose = "the SecureOn passwords";

// Holds an exclusive lock of a file of its own beside the passwords while they are read,
// changed and written back: two programs keeping passwords at once (the window and
// lanterix-check --wake) would otherwise each write back what it read, and one of the
// changes would be lost. The lock file stays; removing it would race with the next one.
class ChangeLock {
public:
  explicit ChangeLock(const std::string& passwordsPath) {
    const std::string path = passwordsPath + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    int failure = fd_ < 0 ? errno : 0;
    while (failure == 0 && ::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) failure = errno;
    }
    if (failure != 0) {
      if (fd_ >= 0) ::close(fd_);
      throw SecretFileError("Cannot keep " + std::string(kPurpose) + " in \"" + passwordsPath +
                            "\": cannot lock \"" + path + "\": " + std::strerror(failure));
    }
  }
  ~ChangeLock() { ::close(fd_); }  // the lock goes with the descriptor
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

private:
  int fd_ = -1;
};

}  // namespace

std::map<std::string, std::string> WakePasswordFile::Read() const {
  std::map<std::string, std::string> passwords;
  const std::optional<std::string> text = ReadSecretFileIfAny(path_, kPurpose);
  if (!text) return passwords;
  std::istringstream lines(*text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string card;
    std::string password;
    std::string more;
    if (!(words >> card >> password) || (words >> more)) {
      throw SecretFileError("Cannot read " + std::string(kPurpose) + " from \"" + path_ +
                            "\": line " + std::to_string(number) +
                            " is not a MAC address and a password");
    }
    passwords[MacAddressInColonForm(card)] = password;
  }
  return passwords;
}

std::optional<std::string> WakePasswordFile::Of(const std::string& macAddress) const {
  const std::map<std::string, std::string> passwords = Read();
  const auto found = passwords.find(MacAddressInColonForm(macAddress));
  if (found == passwords.end()) return std::nullopt;
  return found->second;
}

void WakePasswordFile::Keep(const std::map<std::string, std::string>& changes) {
  const auto changed = [&changes](std::map<std::string, std::string> passwords) {
    for (const auto& [card, password] : changes) {
      if (password.empty()) {
        passwords.erase(MacAddressInColonForm(card));
      } else {
        passwords[MacAddressInColonForm(card)] = password;
      }
    }
    return passwords;
  };
  if (changed({}).empty() && Read().empty()) return;  // no file made for nothing
  const ChangeLock lock(path_);
  const std::map<std::string, std::string> passwords = changed(Read());
  std::string text;
  for (const auto& [card, password] : passwords) text += card + " " + password + "\n";
  WriteSecretFile(path_, text, kPurpose);
}

std::string WakePasswordFileOf(const std::string& historyPath) {
  return historyPath + ".wake-passwords";
}
