#include "model/secretfile.h"

#include "support/newfilemodes.h"
#include "support/workingfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPurpose = "the test password";

class SecretFileTest : public WorkingFolderTest {
protected:
  void SetUp() override { folder_ = MakeFreshFolder("secrets"); }

  std::string Made(const std::string& name, const std::string& text, fs::perms mode) const {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
    return path.string();
  }

  static std::string RefusalOf(const std::string& source) {
    try {
      ReadSecret(source, kPurpose);
    } catch (const SecretFileError& error) {
      return error.what();
    }
    return "read";
  }

  fs::path folder_;
};

TEST_F(SecretFileTest, ReadsAFileOnlyItsOwnerMayRead) {
  struct Case {
    const char* text;
    const char* secret;
  };
  for (const Case& c : {Case{"s3cret\n", "s3cret"}, Case{"s3cret\r\n\n", "s3cret"},
                        Case{"two\nlines", "two\nlines"}, Case{"", ""}}) {
    const std::string path = Made("secret", c.text, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadSecret(path, kPurpose), c.secret) << c.text;
    EXPECT_EQ(ReadSecretFileIfAny(path, kPurpose), c.secret) << c.text;
  }
  // Only reading matters: an owner without write permission is fine.
  EXPECT_EQ(ReadSecret(Made("read-only", "x", fs::perms::owner_read), kPurpose), "x");
}

TEST_F(SecretFileTest, RefusesWhatOthersMayReadOrIsNoFile) {
  struct Case {
    const char* label;
    std::string source;
    std::string reason;
  };
  fs::create_directory(folder_ / "folder");
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  const std::string group = Made("group", "x", fs::perms(0640));
  const std::string all = Made("all", "x", fs::perms(0644));
  const std::string huge = Made("huge", std::string(kLongestSecret + 1, 'x'), fs::perms(0600));
  const std::vector<Case> cases = {
      {"group may read", group,
       "\"" + group + "\": its group may read it; make it readable by its owner only (chmod 600 " +
           group + ")"},
      {"others may read", Made("others", "x", fs::perms(0604)), "all others may read it"},
      {"everyone may read", all, "its group and all others may read it"},
      {"a folder", (folder_ / "folder").string(), "it is a folder"},
      {"a FIFO", (folder_ / "fifo").string(), "it is not a regular file"},
      {"missing", (folder_ / "missing").string(), "No such file or directory"},
      {"too long", huge, "it holds more than 64 KiB"},
  };
  for (const Case& c : cases) {
    const std::string message = RefusalOf(c.source);
    EXPECT_NE(message.find("Cannot read the test password from \""), std::string::npos)
        << c.label << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.label << ": " << message;
  }
  EXPECT_EQ(ReadSecretFileIfAny((folder_ / "missing").string(), kPurpose), std::nullopt);
  EXPECT_THROW(ReadSecretFileIfAny(all, kPurpose), SecretFileError);
}

TEST_F(SecretFileTest, ReadsStandardInput) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int savedInput = ::dup(STDIN_FILENO);
  ::dup2(pipeEnds[0], STDIN_FILENO);
  ::close(pipeEnds[0]);
  const std::string text = "from-a-pipe\n";
  ASSERT_EQ(::write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(pipeEnds[1]);
  const std::string secret = ReadSecret("-", kPurpose);
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(secret, "from-a-pipe");
}

// Nobody may open the file while it is being written: it is never there with more
// permissions than the owner's, not even for an instant, whatever the umask or the old
// file allowed.
TEST_F(SecretFileTest, WritesAFileOnlyItsOwnerMayReadFromItsFirstByte) {
  const fs::path path = folder_ / "kept";
  std::ofstream(path) << "old";
  fs::permissions(path, fs::perms(0644));
  const mode_t oldMask = ::umask(0);
  const std::string secret(8 << 20, 's');
  const std::set<unsigned> seen = ModesOfNewFilesWhile(
      folder_, [&] { WriteSecretFile(path.string(), secret, kPurpose); }, 20);
  ::umask(oldMask);
  EXPECT_EQ(seen, std::set<unsigned>{0600});
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms(0600));
  WriteSecretFile(path.string(), "short\n", kPurpose);
  EXPECT_EQ(ReadSecret(path.string(), kPurpose), "short");
}

TEST_F(SecretFileTest, AFileThatCannotBeWrittenIsNamedAndLeftAsItWas) {
  const std::string path = (folder_ / "missing-folder" / "kept").string();
  try {
    WriteSecretFile(path, "x", kPurpose);
    ADD_FAILURE() << "written";
  } catch (const SecretFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot keep the test password in \"" + path + "\": No such file or directory");
  }
  EXPECT_FALSE(fs::exists(folder_ / "missing-folder"));
}

}  // namespace
