#include "notify/notificationsfile.h"
#include "support/workingfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

TEST(NotificationsTextTest, ReadsChannelsAndSettings) {
  const NotificationSettings settings = ParseNotifications(
      "# channels\n"
      "ntfy://ntfy.lan/office\r\n"
      "\n"
      "   smtp://mail.lan/?to=ann@example.org\n"
      "via=gateway, 10.0.0.2\n"
      "via=10.0.0.3\n"
      "hosts=nas printer\n"
      "quiet-hours=22:00-07:00\n"
      "gather=5\n"
      "retry=2\n",
      "notifications");
  ASSERT_EQ(settings.channels.size(), 2u);
  EXPECT_EQ(settings.channels[1].kind, ChannelKind::Email);
  EXPECT_EQ(settings.via, (std::vector<std::string>{"gateway", "10.0.0.2", "10.0.0.3"}));
  EXPECT_EQ(settings.hosts, (std::vector<std::string>{"nas", "printer"}));
  ASSERT_TRUE(settings.quietHours);
  EXPECT_EQ(QuietHoursText(*settings.quietHours), "22:00-07:00");
  EXPECT_EQ(settings.gathering, std::chrono::seconds(5));
  EXPECT_EQ(settings.firstRetry, std::chrono::seconds(2));
  EXPECT_FALSE(settings.HoldsSecret());
}

TEST(NotificationsTextTest, NamesTheLineOfEachFault) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"ntfy://a/b\nntfy://a/ token=hunter2\n", "f:2: ntfy://HOST/TOPIC: the URL names no topic"},
      {"quiet-hours=22-07\n", "f:1: quiet-hours= takes a stretch of the day such as 22:00-07:00"},
      {"\n\ngather=-1\n", "f:3: gather= takes a number of seconds from 0 to 3600"},
      {"retry=0\n", "f:1: retry= takes a number of seconds from 1 to 3600"},
      {"via=\n", "f:1: via= names no host"},
      {"colour=red\n", "f:1: unknown setting 'colour'"},
  };
  for (const auto& c : cases) {
    try {
      ParseNotifications(c.text, "f");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const NotificationsFileError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
      EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
    }
  }
}

class NotificationsFileTest : public WorkingFolderTest {
protected:
  void SetUp() override { folder_ = MakeFreshFolder("config"); }
  std::string Write(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  /// The file's message when it is refused, nullopt when it is read.
  std::optional<std::string> Refusal(const std::string& path) {
    try {
      ReadNotificationsFile(path);
      return std::nullopt;
    } catch (const NotificationsFileError& error) {
      return error.what();
    }
  }
  std::filesystem::path folder_;
};

TEST_F(NotificationsFileTest, ASecretOthersCanReadIsRefused) {
  const std::string secret = "ntfy://ntfy.lan/office token=tk_hunter2\n";
  const std::pair<mode_t, std::string> shared[] = {
      {0644, "its group and all others"}, {0640, "its group"}, {0604, "all others"}};
  for (const auto& [mode, readers] : shared) {
    const std::string path = Write("shared" + std::to_string(mode), secret, mode);
    const auto refusal = Refusal(path);
    ASSERT_TRUE(refusal) << std::oct << mode;
    EXPECT_EQ(*refusal, "Cannot read the notifications file, which holds a token or password, "
                        "from \"" + path + "\": " + readers +
                        " may read it; make it readable by its owner only (chmod 600 " + path + ")");
  }
  EXPECT_FALSE(Refusal(Write("private", secret, 0600)));
  // Nothing to keep secret.
  EXPECT_FALSE(Refusal(Write("public", "ntfy://ntfy.lan/office\n", 0644)));
}

TEST_F(NotificationsFileTest, FilesThatAreNoNotificationsFileAreRefused) {
  const std::filesystem::path& folder = folder_;
  EXPECT_EQ(Refusal(folder.string()), folder.string() + ": is not a plain file");
  EXPECT_TRUE(Refusal((folder / "missing").string())->ends_with("cannot be read: No such file or directory"));
  const std::string large = (folder / "large").string();
  std::ofstream(large) << std::string(2 << 20, '#');
  EXPECT_TRUE(Refusal(large)->ends_with("is larger than 1 MB; it is no notifications file"));
}

TEST(NotificationsPathTest, LivesInTheUsersConfigurationFolder) {
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", "/home/ann/.cfg", 1);
  EXPECT_EQ(DefaultNotificationsPath(), "/home/ann/.cfg/lanterix/notifications");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  EXPECT_EQ(DefaultNotificationsPath(), std::string(std::getenv("HOME")) + "/.config/lanterix/notifications");
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
