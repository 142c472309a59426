#include "web/basicauth.h"
#include "web/gzip.h"
#include "web/listenaddress.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(ParseListenAddress, TakesAPortAloneAsLoopback) {
  const struct {
    const char* text;
    const char* address;
    unsigned short port;
    const char* url;
  } cases[] = {
      {"9775", "127.0.0.1", 9775, "127.0.0.1:9775"},
      {"0", "127.0.0.1", 0, "127.0.0.1:0"},
      {"0.0.0.0:80", "0.0.0.0", 80, "0.0.0.0:80"},
      {"192.168.1.5:65535", "192.168.1.5", 65535, "192.168.1.5:65535"},
      {"[::1]:9775", "::1", 9775, "[::1]:9775"},
      {"[::]:1", "::", 1, "[::]:1"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto where = ParseListenAddress(c.text, error);
    ASSERT_TRUE(where) << c.text << ": " << error;
    EXPECT_EQ(where->address, c.address) << c.text;
    EXPECT_EQ(where->port, c.port) << c.text;
    EXPECT_EQ(HostAndPort(*where), c.url) << c.text;
  }
  // The refusals' words are those of lanterix-check's command line (options_test.cpp).
  for (const char* refused : {"", ":80", "-1", "80x", "1.2.3:80", "[::1", "[::1]80", "[]:80",
                              "1.2.3.4:80:90", "256.0.0.1:80"}) {
    std::string error;
    EXPECT_FALSE(ParseListenAddress(refused, error)) << refused;
    EXPECT_FALSE(error.empty()) << refused;
  }
}

TEST(AcceptsGzip, ReadsTheCodingsAndTheirQualities) {
  const struct {
    const char* header;
    bool gzip;
  } cases[] = {
      {"gzip", true},
      {"gzip, deflate, br", true},  // Prometheus and browsers
      {"deflate, GZIP;q=0.5", true},
      {"x-gzip", true},
      {"*", true},
      {"", false},
      {"identity", false},
      {"br, deflate", false},
      {"gzip;q=0", false},
      {"gzip; q=0.0, *", false},  // gzip refused by name outweighs the star
      {"*;q=0", false},
      {"gzip;q=nonsense", false},
      {"gzipx", false},
      {"deflate;q=0.5, *;q=0.1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.header), c.gzip) << c.header;
}

TEST(DecodeBase64, DecodesWithPaddingAndRefusesTheRest) {
  const struct {
    const char* text;
    bool valid;
    const char* bytes;
  } cases[] = {
      {"", true, ""},
      {"YQ==", true, "a"},
      {"YWI=", true, "ab"},
      {"YWJj", true, "abc"},
      {"YWxpY2U6czNjcmV0", true, "alice:s3cret"},
      {"+/+/", true, "\xfb\xff\xbf"},
      {"YQ", false, ""},       // padding missing
      {"Y===", false, ""},     // one character is no byte
      {"YQ=a", false, ""},     // padding in the middle
      {"YQ==YQ==", false, ""}, // padding before the end
      {"YW!j", false, ""},
      {"YW j", false, ""},
  };
  for (const auto& c : cases) {
    std::string bytes;
    EXPECT_EQ(DecodeBase64(c.text, bytes), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

class UsersFile : public testing::Test {
protected:
  std::string Write(const std::string& text, mode_t mode = 0600) {
    std::ofstream(path_) << text;
    ::chmod(path_.c_str(), mode);
    return path_;
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("lanterix-users-" + std::to_string(::getpid()))).string();
};

// A bcrypt hash of "pw" at the lowest cost, so that the test stays quick.
constexpr const char* kHash = "$2b$04$avDcjVHnZmoV7u.vX.Gyf.s3g/Tc9dXlFdQ/euJWXhmK8/X68ZTSu";

TEST_F(UsersFile, ReadsNamesAndHashesAndSkipsComments) {
  const auto users = ReadWebUsers(Write(std::string("# exporter\n\nalice:") + kHash +
                                        "\r\nbob:" + kHash + "\n"));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users.at("alice"), kHash);
  BasicAuth auth(users);
  EXPECT_TRUE(auth.Allows("Basic YWxpY2U6cHc="));   // alice:pw
  EXPECT_TRUE(auth.Allows("basic YWxpY2U6cHc="));   // the scheme in any case
  EXPECT_FALSE(auth.Allows("Basic YWxpY2U6cHc"));   // not base64
  EXPECT_FALSE(auth.Allows("Basic Y2Fyb2w6cHc="));  // carol:pw, with someone's password
  EXPECT_FALSE(auth.Allows("Basic YWxpY2U6UFc="));  // alice:PW
  auth.Replace({});
  EXPECT_FALSE(auth.Allows("Basic YWxpY2U6cHc="));  // remembered no longer
}

TEST_F(UsersFile, RefusesFilesThatCannotBeTrusted) {
  const std::string good = std::string("alice:") + kHash + "\n";
  const struct {
    const char* what;
    std::string text;
    mode_t mode;
    std::string error;
  } cases[] = {
      {"readable by its group", good, 0640,
       "its group may read it; make it readable by its owner only (chmod 600 "},
      {"readable by all", good, 0604, "all others may read it"},
      {"a line without a colon", good + "bob\n", 0600, ":2: not NAME:HASH"},
      {"an empty name", ":" + std::string(kHash) + "\n", 0600, ":1: not NAME:HASH"},
      {"a hash of another kind", "alice:$6$salt$abcdef\n", 0600,
       ":1: not a bcrypt hash ($2y$..., as htpasswd -B writes it)"},
      {"a plain password", "alice:secret\n", 0600, ":1: not a bcrypt hash"},
      {"no user", "# nobody yet\n", 0600, ": names no user"},
  };
  for (const auto& c : cases) {
    Write(c.text, c.mode);
    try {
      ReadWebUsers(path_);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const WebUsersError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(path_), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(c.error), std::string::npos) << c.what << ": " << message;
    }
  }
  EXPECT_THROW(ReadWebUsers(path_ + ".missing"), WebUsersError);
  EXPECT_THROW(ReadWebUsers("-"), WebUsersError);  // read again on SIGHUP: a file only
}

}  // namespace
