#include "model/wakepasswords.h"

#include "model/secretfile.h"
#include "support/workingfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class WakePasswordsTest : public WorkingFolderTest {
protected:
  void SetUp() override { folder_ = MakeFreshFolder("passwords"); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

TEST_F(WakePasswordsTest, KeepsEachCardsPasswordInAFileOnlyItsOwnerMayRead) {
  WakePasswordFile file(WakePasswordFileOf(PathOf("history.sqlite")));
  EXPECT_EQ(file.Path(), PathOf("history.sqlite.wake-passwords"));
  file.Keep("02-00-00-00-00-0A", "");  // forgetting what is not kept makes no file
  EXPECT_FALSE(fs::exists(file.Path()));
  EXPECT_EQ(file.Of("02:00:00:00:00:0a"), std::nullopt);

  file.Keep({{"02-00-00-00-00-0A", "c0-ff-ee-42"}, {"02:00:00:00:00:0b", "01-02-03-04-05-06"}});
  EXPECT_EQ(fs::status(file.Path()).permissions() & fs::perms::mask, fs::perms(0600));
  // One card, however its address is written.
  EXPECT_EQ(file.Of("02:00:00:00:00:0a"), "c0-ff-ee-42");
  EXPECT_EQ(file.Of("02-00-00-00-00-0B"), "01-02-03-04-05-06");
  file.Keep("02:00:00:00:00:0A", "de-ad-be-ef");
  EXPECT_EQ(file.Of("02-00-00-00-00-0a"), "de-ad-be-ef");
  file.Keep("02-00-00-00-00-0b", "");
  EXPECT_EQ(file.Of("02-00-00-00-00-0b"), std::nullopt);
  EXPECT_EQ(file.Of("02-00-00-00-00-0a"), "de-ad-be-ef");
  EXPECT_EQ(ReadSecret(file.Path(), "passwords"), "02:00:00:00:00:0a de-ad-be-ef");
}

// Programs keeping passwords at the same moment each add theirs; none is lost.
TEST_F(WakePasswordsTest, PasswordsKeptAtTheSameMomentAreAllKept) {
  const std::string path = PathOf("kept");
  constexpr int kKeepers = 8;
  constexpr int kCardsEach = 20;
  std::vector<std::thread> keepers;
  for (int keeper = 0; keeper < kKeepers; ++keeper) {
    keepers.emplace_back([&path, keeper] {
      WakePasswordFile file(path);  // each with a descriptor of its own, as a program has
      for (int card = 0; card < kCardsEach; ++card) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", keeper, card);
        file.Keep(mac, "c0-ff-ee");
      }
    });
  }
  for (std::thread& keeper : keepers) keeper.join();
  const std::string kept = ReadSecret(path, "passwords");
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), kKeepers * kCardsEach - 1) << kept;
}

TEST_F(WakePasswordsTest, RefusesAFileOthersMayReadOrThatItDidNotWrite) {
  struct Case {
    const char* text;
    fs::perms mode;
    const char* reason;
  };
  const Case cases[] = {
      {"02:00:00:00:00:0a c0-ff-ee-42\n", fs::perms(0640), "its group may read it"},
      {"02:00:00:00:00:0a\n", fs::perms(0600), "line 1 is not a MAC address and a password"},
      {"\n02:00:00:00:00:0a c0-ff-ee-42 more\n", fs::perms(0600),
       "line 2 is not a MAC address and a password"},
  };
  for (const Case& c : cases) {
    const std::string path = PathOf("kept");
    std::ofstream(path) << c.text;
    fs::permissions(path, c.mode);
    WakePasswordFile file(path);
    for (const bool keeping : {false, true}) {
      try {
        if (keeping) {
          file.Keep("02-00-00-00-00-0a", "01-02-03-04");
        } else {
          file.Of("02-00-00-00-00-0a");
        }
        ADD_FAILURE() << c.text << ": accepted";
      } catch (const SecretFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Cannot read the SecureOn passwords from \"" + path + "\": "),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      }
    }
    fs::remove(path);
  }
}

}  // namespace
