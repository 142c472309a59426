#include "notify/notificationsfile.h"

#include "model/text.h"
#include "model/userfolders.h"
#include "model/utf8path.h"
#include "model/secretfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace {

// What messages call the file when it holds a token or password.
constexpr std::string_view kSecretPurpose = "the notifications file, which holds a token or password,";

// A notifications file lists a few channels; anything larger is not one.
constexpr off_t kLargestFile = 1 << 20;

std::vector<std::string> HostList(std::string_view value) {
  std::vector<std::string> hosts;
  std::string current;
  for (const char c : value) {
    if (c == ',' || static_cast<unsigned char>(c) <= 32) {
      if (!current.empty()) hosts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) hosts.push_back(std::move(current));
  return hosts;
}

/// A setting's line is NAME=VALUE before any colon; a URL has its colon first.
bool IsSetting(std::string_view line) {
  const std::size_t equals = line.find('=');
  return equals != std::string_view::npos && equals < line.find(':') &&
         line.substr(0, equals).find_first_of(" \t") == std::string_view::npos;
}

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

}  // namespace

bool NotificationSettings::HoldsSecret() const {
  return std::any_of(channels.begin(), channels.end(),
                     [](const Channel& channel) { return channel.HoldsSecret(); });
}

NotificationSettings ParseNotifications(std::string_view text, const std::string& file) {
  NotificationSettings settings;
  int number = 0;
  auto fail = [&](const std::string& message) {
    throw NotificationsFileError(file + ":" + std::to_string(number) + ": " + message);
  };
  ForEachLine(text, [&](std::string_view line) {
    ++number;
    line = Trim(line);
    if (line.empty() || line.starts_with('#')) return;
    if (!IsSetting(line)) {
      ChannelParse parsed = ParseChannel(line);
      if (!parsed.channel) fail(parsed.error);
      settings.channels.push_back(std::move(*parsed.channel));
      return;
    }
    const std::size_t equals = line.find('=');
    const std::string name(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (name == "via" || name == "hosts") {
      std::vector<std::string> list = HostList(value);
      if (list.empty()) fail(name + "= names no host");
      auto& into = name == "via" ? settings.via : settings.hosts;
      into.insert(into.end(), list.begin(), list.end());
    } else if (name == "quiet-hours") {
      settings.quietHours = ParseQuietHours(value);
      if (!settings.quietHours)
        fail("quiet-hours= takes a stretch of the day such as 22:00-07:00, not '" +
             std::string(value) + "'");
    } else if (name == "gather" || name == "retry") {
      const int least = name == "gather" ? 0 : 1;
      int seconds = -1;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc() || end != value.data() + value.size() || seconds < least || seconds > 3600)
        fail(name + "= takes a number of seconds from " + std::to_string(least) + " to 3600, not '" +
             std::string(value) + "'");
      (name == "gather" ? settings.gathering : settings.firstRetry) = std::chrono::seconds(seconds);
    } else {
      fail("unknown setting '" + name + "' (via=, hosts=, quiet-hours=, gather=, retry=)");
    }
  });
  return settings;
}

NotificationSettings ReadNotificationsFile(const std::string& path) {
  const auto fail = [&path](const std::string& why) -> NotificationsFileError {
    return NotificationsFileError(path + ": " + why);
  };
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) throw fail(std::string("cannot be read: ") + std::strerror(errno));
  struct stat about {};
  if (::fstat(fd.get(), &about) != 0) throw fail(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(about.st_mode)) throw fail("is not a plain file");
  if (about.st_size > kLargestFile) throw fail("is larger than 1 MB; it is no notifications file");
  std::string text(static_cast<std::size_t>(about.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fail(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  NotificationSettings settings = ParseNotifications(text, path);
  if (!settings.HoldsSecret()) return settings;
  // Read again as the secret it holds: only from a file that its owner alone may read.
  try {
    return ParseNotifications(ReadSecret(path, kSecretPurpose), path);
  } catch (const SecretFileError& error) {
    throw NotificationsFileError(error.what());
  }
}

void WriteNotificationsFile(const std::string& path, const std::string& text) {
  const std::filesystem::path folder = PathFromUtf8(path).parent_path();
  std::error_code error;
  if (!folder.empty() && !std::filesystem::exists(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) throw NotificationsFileError("Cannot keep " + std::string(kSecretPurpose) + " in \"" +
                                            path + "\": " + error.message());
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  }
  try {
    WriteSecretFile(path, text, kSecretPurpose);
  } catch (const SecretFileError& error) {
    throw NotificationsFileError(error.what());
  }
}

std::string DefaultNotificationsPath() {
  return Utf8FromPath(XdgFolder("XDG_CONFIG_HOME", ".config") / "lanterix" / "notifications");
}
