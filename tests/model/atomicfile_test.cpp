#include "model/atomicfile.h"

#include "support/newfilemodes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lanterix-atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  // Every path below the folder, relative to it.
  std::set<std::string> Contents() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
      names.insert(fs::relative(entry.path(), folder_).string());
    return names;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  static fs::perms Mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
  }

  fs::path folder_;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNothingElse) {
  const fs::path target = folder_ / "lanterix.prom";
  Write(target, "old content that is longer than the new one\n");
  const std::string bytes("new\0content\n", 12);
  WriteFileAtomically(target.string(), bytes);
  EXPECT_EQ(Read(target), bytes);
  WriteFileAtomically(target.string(), "");
  EXPECT_EQ(Read(target), "");
  EXPECT_EQ(Contents(), std::set<std::string>{"lanterix.prom"});
}

TEST_F(AtomicFileTest, WritesANameWithoutFolderInTheWorkingDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  WriteFileAtomically("out.csv", "a,b\r\n");
  fs::current_path(before);
  EXPECT_EQ(Read(folder_ / "out.csv"), "a,b\r\n");
  EXPECT_EQ(Contents(), std::set<std::string>{"out.csv"});
}

TEST_F(AtomicFileTest, NewFileGetsWhatTheUmaskLeaves) {
  for (const auto& [mask, expected] : {std::pair{022, fs::perms(0644)}, {027, fs::perms(0640)}}) {
    const fs::path target = folder_ / ("umask" + std::to_string(mask));
    const mode_t old = ::umask(static_cast<mode_t>(mask));
    WriteFileAtomically(target.string(), "x");
    ::umask(old);
    EXPECT_EQ(Mode(target), expected) << "umask " << mask;
  }
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
  const fs::path target = folder_ / "kept";
  Write(target, "old");
  fs::permissions(target, fs::perms(0604));
  WriteFileAtomically(target.string(), "new");
  EXPECT_EQ(Mode(target), fs::perms(0604));
}

// A reader who opens the new file while it is being written must not get more than the
// old file allowed: the permissions are there before the first byte.
TEST_F(AtomicFileTest, NewFileIsNeverMoreOpenThanTheOldOne) {
  const fs::path target = folder_ / "private";
  Write(target, "old");
  fs::permissions(target, fs::perms(0600));
  const mode_t oldMask = ::umask(022);
  const std::string bytes(16 << 20, 'x');
  const std::set<unsigned> seen =
      ModesOfNewFilesWhile(folder_, [&] { WriteFileAtomically(target.string(), bytes); });
  ::umask(oldMask);
  ASSERT_FALSE(seen.empty()) << "never saw the file being written";
  EXPECT_EQ(seen, std::set<unsigned>{0600});
  EXPECT_EQ(Mode(target), fs::perms(0600));
}

TEST_F(AtomicFileTest, ReplaceableFileIsLeftAlone) {
  const fs::path target = folder_ / "out.prom";
  CheckReplaceable(target.string());
  EXPECT_TRUE(Contents().empty());
  Write(target, "old");
  CheckReplaceable(target.string());
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Contents(), std::set<std::string>{"out.prom"});
}

// Lets writes to regular files grow to at most limit bytes (root too), and makes writes
// past it fail with EFBIG instead of killing the process.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lower{limit, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

struct FailureCase {
  const char* name;
  // Prepares the folder and returns the target, relative to the folder.
  std::function<std::string(const fs::path& folder)> prepare;
  bool limitFileSize = false;
};

class AtomicFileFailure : public AtomicFileTest,
                          public ::testing::WithParamInterface<FailureCase> {};

// Each failure also happens to root, so the test means the same in CI.
TEST_P(AtomicFileFailure, ReportsTheFileAndLeavesNoTemporary) {
  const fs::path target = folder_ / GetParam().prepare(folder_);
  const std::set<std::string> before = Contents();
  try {
    std::optional<FileSizeLimit> limit;
    if (GetParam().limitFileSize) limit.emplace(1024);
    WriteFileAtomically(target.string(), std::string(4096, 'x'));
    ADD_FAILURE() << "no error reported";
  } catch (const FileWriteError& error) {
    EXPECT_NE(std::string(error.what()).find(target.string() + ": "), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(Contents(), before);
  // Known before a check begins, except a limit that only the bytes reach.
  if (!GetParam().limitFileSize) {
    EXPECT_THROW(CheckReplaceable(target.string()), FileWriteError);
    EXPECT_EQ(Contents(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileFailure,
    ::testing::Values(
        FailureCase{"MissingFolder", [](const fs::path&) { return "missing/out.prom"; }},
        FailureCase{"FolderIsAFile",
                    [](const fs::path& folder) {
                      std::ofstream(folder / "file") << "x";
                      return "file/out.prom";
                    }},
        FailureCase{"TargetIsAFolder",
                    [](const fs::path& folder) {
                      fs::create_directories(folder / "out.prom" / "inside");
                      return "out.prom";
                    }},
        FailureCase{"FileSizeLimitReached",
                    [](const fs::path& folder) {
                      std::ofstream(folder / "out.prom") << "old";
                      return "out.prom";
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicFileTest, ReadOnlyFolderIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to a read-only folder";
  fs::permissions(folder_, fs::perms(0555));
  EXPECT_THROW(WriteFileAtomically((folder_ / "out.prom").string(), "x"), FileWriteError);
  fs::permissions(folder_, fs::perms(0755));
  EXPECT_TRUE(Contents().empty());
}

}  // namespace
