#include "model/networkfile.h"
#include "model/utf8path.h"
#include "support/recordingmessages.h"
#include "support/widename.h"

#include <gtest/gtest.h>

#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// Name, address and description of a host; the other fields must be as a load leaves them.
struct Host {
  std::string name;
  std::string address;
  std::string description;
};

const std::string kPlease = "! Please, make correction in the network description file.";
const std::string kDnsError = "Invalid IP address specified for DNS server" + kPlease;
const std::string kTooLarge =
    "The file is larger than 100 MB, more than a network description file may hold.";
std::string HostError(int n) {
  return "Invalid IP address specified for host " + std::to_string(n) + kPlease;
}

/// A host line in its columns: name in 1-15, address in 17-31, description from 33.
std::string Line(const std::string& name, const std::string& address,
                 const std::string& description = "") {
  std::string line = name;
  line.resize(16, ' ');
  line += address;
  line.resize(32, ' ');
  return line + description;
}

/// A folder of its own under the system's temporary folder, removed afterwards.
class ReaderTest : public testing::Test {
protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() /
           ("lanterix-reader-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_ / "file.nwd", fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  std::string Write(const std::string& bytes) {
    const fs::path path = dir_ / "file.nwd";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  void Read(const std::string& fileName) {
    ReadNetworkFile(fileName, title, dns, hosts, error, messages);
  }

  void ExpectHosts(const std::vector<Host>& expected) {
    ASSERT_EQ(hosts.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE("host " + std::to_string(k + 1));
      EXPECT_EQ(hosts[k].Name, expected[k].name);
      EXPECT_EQ(hosts[k].IPAddress, expected[k].address);
      EXPECT_EQ(hosts[k].Description, expected[k].description);
      EXPECT_EQ(hosts[k].MACAddress, "");
      EXPECT_EQ(hosts[k].DNSName, "");
      EXPECT_EQ(hosts[k].State, "unknown");
    }
  }

  /// The error text and the one "Data error" box that must have shown it.
  void ExpectError(const std::string& text) {
    EXPECT_EQ(error, text);
    if (text.empty()) {
      EXPECT_TRUE(messages.boxes.empty());
      return;
    }
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.boxes[0].caption, "Data error");
    EXPECT_EQ(messages.boxes[0].text, text);
  }

  /// A file refused whole: every output empty, the error shown in one "Data error" box
  /// whose details name the file.
  void ExpectRefusal(const std::string& fileName) {
    EXPECT_EQ(title, "");
    EXPECT_EQ(dns, "");
    EXPECT_TRUE(hosts.empty());
    ExpectError(error);
    if (messages.boxes.size() == 1) {
      EXPECT_TRUE(messages.boxes[0].details.starts_with(fileName + ": the file "))
          << messages.boxes[0].details;
    }
  }

  fs::path dir_;
  std::string title = "old title", dns = "old dns", error = "old error";
  TComputers hosts{TComputer{"9.9.9.9", "m", "n", "d", "e", "alive"}};
  RecordingMessages messages;
};

// ---- fixture files ---------------------------------------------------------------------

TEST_F(ReaderTest, ReadsTheHomeNetworkWithCrLfEndings) {
  Read(LANTERIX_TEST_DATA "/home.nwd");
  EXPECT_EQ(title, "Home network");
  EXPECT_EQ(dns, "192.168.1.1");
  ExpectError("");
  ExpectHosts({{"router", "192.168.1.1", "Internet router"},
               {"pc-office", "192.168.1.20", "Office computer"},
               {"pc-office", "192.168.1.21", "Office computer, second card"}});
}

TEST_F(ReaderTest, CountsColumnsInBytesOfUtf8Text) {
  Read(LANTERIX_TEST_DATA "/utf8.nwd");
  EXPECT_EQ(title, "\xEF\xBB\xBF" "B\xC3\xBCro \xE2\x80\x94 Netz");  // the byte order mark is kept
  EXPECT_EQ(dns, "10.0.0.1");
  ExpectError("");
  ExpectHosts({{"B\xC3\xBCro-PC", "10.0.0.20", "Drucker im B\xC3\xBCro"},
               {"K\xC3\xBC" "che-\xC3\x96" "fen", "10.0.0.21", "Herd"},
               {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE5\x90\x8D", "10.0.0.22",
                "\xE8\xAA\xAC\xE6\x98\x8E"},
               {"", "10.0.0.1", ""}});
}

// ---- byte-level cases --------------------------------------------------------------------

struct ReaderCase {
  const char* label;
  std::string bytes;
  std::string title;
  std::string dns;
  std::vector<Host> hosts;
  std::string error;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.label; }

const std::string kHostA = Line("a", "10.0.0.2", "first");
const std::string kHostB = Line("b", "10.0.0.3", "second");

std::vector<ReaderCase> ReaderCases() {
  return {
      {"LF", "Net\nDNS=10.0.0.2\n" + kHostA + "\n" + kHostB + "\n", "Net", "10.0.0.2",
       {{"a", "10.0.0.2", "first"}, {"b", "10.0.0.3", "second"}}, ""},
      {"lone CR", "Net\rDNS=10.0.0.2\r" + kHostA + "\r" + kHostB, "Net", "10.0.0.2",
       {{"a", "10.0.0.2", "first"}, {"b", "10.0.0.3", "second"}}, ""},
      {"mixed endings, CR CR LF gives an empty line", "Net\r\r\nDNS=10.0.0.2\n\r" + kHostA +
       "\r\n\n" + kHostB + "\n\r\n", "Net", "10.0.0.2",
       {{"a", "10.0.0.2", "first"}, {"b", "10.0.0.3", "second"}}, ""},
      {"Ctrl-Z ends the file, text before it on its line is read",
       "Net\nDNS=10.0.0.2\n" + kHostA + "\x1A" "garbage\n" + Line("c", "bad"), "Net", "10.0.0.2",
       {{"a", "10.0.0.2", "first"}}, ""},
      {"Ctrl-Z cuts a host line", "Net\nDNS=10.0.0.9\n" + kHostA.substr(0, 20) + "\x1A" + kHostA,
       "Net", "10.0.0.9", {{"a", "10.0", ""}}, HostError(1)},
      {"Ctrl-Z before the DNS line", "Net\n\x1A" "DNS=10.0.0.2\n" + kHostA, "Net", "", {},
       kDnsError},
      {"empty lines do not shift host numbers",
       "\n\nNet\n\n\nDNS=10.0.0.2\n\n" + kHostA + "\n\n\n" + Line("b", "10.0.0.0") + "\n", "Net",
       "10.0.0.2", {{"a", "10.0.0.2", "first"}, {"b", "10.0.0.0", ""}}, HostError(2)},
      {"a line of blanks is counted", "Net\nDNS=10.0.0.2\n" + kHostA + "\n   \n", "Net",
       "10.0.0.2", {{"a", "10.0.0.2", "first"}, {"", "", ""}}, HostError(2)},
      {"a host line shorter than 17 bytes has no address", "Net\nDNS=10.0.0.2\nshort-name",
       "Net", "10.0.0.2", {{"short-name", "", ""}}, HostError(1)},
      {"33 bytes: no description", "Net\nDNS=10.0.0.2\n" + Line("a", "10.0.0.2", "X"), "Net",
       "10.0.0.2", {{"a", "10.0.0.2", ""}}, ""},
      {"34 bytes: columns 33 and 34", "Net\nDNS=10.0.0.2\n" + Line("a", "10.0.0.2", " Y"), "Net",
       "10.0.0.2", {{"a", "10.0.0.2", "Y"}}, ""},
      {"a 16-byte name is cut to 15", "Net\nDNS=10.0.0.2\n0123456789abcdef10.0.0.2", "Net",
       "10.0.0.2", {{"0123456789abcde", "10.0.0.2", ""}}, ""},
      {"a longer name runs into the address", "Net\nDNS=10.0.0.2\n" +
       std::string("0123456789abcdefgh") + "10.0.0.2", "Net", "10.0.0.2",
       {{"0123456789abcde", "gh10.0.0.2", ""}}, HostError(1)},
      {"tabs count one column and are trimmed",
       "Net\n\tDNS=10.0.0.2\t\n\ta\t             \t10.0.0.2\t      \t\tdesc\t\n", "Net",
       "10.0.0.2", {{"a", "10.0.0.2", "desc"}}, ""},
      {"trimming removes codes 0 to 32", std::string("\x01Net\x1F\n DNS=10.0.0.2\x7F\n") +
       std::string("\0a", 2) + std::string(14, ' ') + "10.0.0.2", "Net", "10.0.0.2\x7F",
       {{"a", "10.0.0.2", ""}}, kDnsError},
      {"no \"DNS=\" gives the same address", "Net\n10.0.0.2\n" + kHostA, "Net", "10.0.0.2",
       {{"a", "10.0.0.2", "first"}}, ""},
      {"only the first \"DNS=\" is removed", "Net\nDNS=DNS=10.0.0.2\n" + kHostA, "Net",
       "DNS=10.0.0.2", {{"a", "10.0.0.2", "first"}}, kDnsError},
      {"\"DNS=\" is removed wherever it stands", "Net\n10.DNS=0.0.2\n" + kHostA, "Net",
       "10.0.0.2", {{"a", "10.0.0.2", "first"}}, ""},
      {"\"dns=\" is not removed", "Net\ndns=10.0.0.2\n" + kHostA, "Net", "dns=10.0.0.2",
       {{"a", "10.0.0.2", "first"}}, kDnsError},
      {"a blank after \"DNS=\" is kept and adds a row", "Net\nDNS= 10.0.0.2\n" + kHostA, "Net",
       " 10.0.0.2", {{"a", "10.0.0.2", "first"}, {"", " 10.0.0.2", ""}}, ""},
      {"the DNS server not listed becomes the last host", "Net\nDNS=10.0.0.9\n" + kHostA + "\n" +
       kHostB, "Net", "10.0.0.9",
       {{"a", "10.0.0.2", "first"}, {"b", "10.0.0.3", "second"}, {"", "10.0.0.9", ""}}, ""},
      {"title and DNS line only", "Net\nDNS=10.0.0.9\n", "Net", "10.0.0.9", {{"", "10.0.0.9", ""}},
       ""},
      {"a bad DNS line wins over a bad host", "Net\nDNS=10.0.0.0\n" + Line("a", "1.2.3") + "\n" +
       kHostB, "Net", "10.0.0.0", {{"a", "1.2.3", ""}, {"b", "10.0.0.3", "second"}}, kDnsError},
      {"the first bad host wins, and all hosts are kept", "Net\nDNS=10.0.0.2\n" + kHostA + "\n" +
       Line("b", "10.0.0.255") + "\n" + Line("c", "x") + "\n", "Net", "10.0.0.2",
       {{"a", "10.0.0.2", "first"}, {"b", "10.0.0.255", ""}, {"c", "x", ""}}, HostError(2)},
      {"no DNS row is added after a data error", "Net\nDNS=10.0.0.9\n" + Line("a", "1.1.1.0"),
       "Net", "10.0.0.9", {{"a", "1.1.1.0", ""}}, HostError(1)},
      {"an empty file", "", "", "", {}, kDnsError},
      {"only empty lines", "\n\r\n\r\r\n", "", "", {}, kDnsError},
      {"a title alone", "\nNet\n\n", "Net", "", {}, kDnsError},
  };
}

class ReaderCaseTest : public ReaderTest, public testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderCaseTest, Reads) {
  const ReaderCase& c = GetParam();
  SCOPED_TRACE(c.label);
  Read(Write(c.bytes));
  EXPECT_EQ(title, c.title);
  EXPECT_EQ(dns, c.dns);
  ExpectHosts(c.hosts);
  ExpectError(c.error);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderCaseTest, testing::ValuesIn(ReaderCases()));

TEST_F(ReaderTest, ReadsLongFilesAcrossReadChunks) {
  // 17 header bytes and 35-byte lines put a CR at the end of the first 64 KiB and its LF
  // after it: one line break, not two, whatever the reader's buffer size.
  std::string bytes = "N\r\nDNS=10.0.0.1\r\n";
  std::vector<Host> expected;
  for (int k = 2; k < 4000; ++k) {
    const std::string address = "10.0." + std::to_string(k / 250) + "." + std::to_string(k % 250 + 1);
    bytes += Line("h" + std::to_string(k), address, "d") + "\r\n";
    expected.push_back({"h" + std::to_string(k), address, ""});
  }
  expected.push_back({"", "10.0.0.1", ""});
  Read(Write(bytes));
  ExpectError("");
  ExpectHosts(expected);
}

// ---- input/output errors -------------------------------------------------------------------

TEST_F(ReaderTest, MissingFileThrowsAndLeavesOutputsEmpty) {
  const std::string fileName = (dir_ / "missing.nwd").string();
  try {
    Read(fileName);
    FAIL() << "no error";
  } catch (const NetworkFileError& e) {
    EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
  }
  EXPECT_EQ(title, "");
  EXPECT_EQ(dns, "");
  EXPECT_EQ(error, "");
  EXPECT_TRUE(hosts.empty());
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(ReaderTest, DirectoryThrowsInsteadOfReadingAsEmpty) {
  const std::string fileName = dir_.string();
  try {
    Read(fileName);
    FAIL() << "no error";
  } catch (const NetworkFileError& e) {
    EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(EISDIR)), std::string::npos) << e.what();
  }
  EXPECT_TRUE(hosts.empty());
  EXPECT_TRUE(messages.boxes.empty());
}

#ifndef _WIN32  // POSIX permissions; Windows has no "unreadable for root"
TEST_F(ReaderTest, UnreadableFileThrows) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads any file";
  }
  const std::string fileName = Write("Net\nDNS=10.0.0.1\n");
  fs::permissions(fileName, fs::perms::none);
  try {
    Read(fileName);
    FAIL() << "no error";
  } catch (const NetworkFileError& e) {
    EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(EACCES)), std::string::npos) << e.what();
  }
  EXPECT_TRUE(hosts.empty());
}
#endif

// ---- files beyond the bounds ------------------------------------------------------------

TEST_F(ReaderTest, RefusesAFileAboveTheSizeBoundWithoutReadingIt) {
  const std::string fileName = Write("");
  // A sparse file: nothing is written to the disk, and reading it whole would take 100 MB.
  fs::resize_file(fileName, kMaxNetworkFileBytes + 1);
  Read(fileName);
  EXPECT_EQ(error, kTooLarge);
  ExpectRefusal(fileName);
}

TEST_F(ReaderTest, RefusesMoreHostsThanTheBoundBeforeStoringThem) {
  // Two bytes a line would otherwise cost about 200 bytes of memory each.
  std::string bytes = "Net\nDNS=10.0.0.1\n";
  for (std::size_t k = 0; k <= kMaxNetworkFileHosts; ++k) bytes += "x\n";
  const std::string fileName = Write(bytes);
  Read(fileName);
  EXPECT_EQ(error, "The file lists more than 1,000,000 hosts, more than a network description "
                   "file may hold.");
  ExpectRefusal(fileName);
}

#ifndef _WIN32  // devices and named pipes
TEST_F(ReaderTest, RefusesADeviceThatNeverEnds) {
  Read("/dev/zero");
  EXPECT_EQ(error, "The file is a device or socket, not a network description file.");
  ExpectRefusal("/dev/zero");
}

TEST_F(ReaderTest, StopsReadingAPipeThatNeverEndsAtTheSizeBound) {
  const fs::path fifo = dir_ / "endless.nwd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // The writer learns that the reader is gone from EPIPE, not from a fatal SIGPIPE.
  const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&fifo] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    std::string block;
    while (block.size() < 65536) block += Line("a", "10.0.0.2", "first") + "\n";
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  });
  Read(fifo.string());
  writer.join();
  std::signal(SIGPIPE, oldHandler);
  EXPECT_EQ(error, kTooLarge);
  ExpectRefusal(fifo.string());
}
#endif

// ---- file names outside ASCII ----------------------------------------------------------------

TEST_F(ReaderTest, OpensAFileWhoseNameHoldsCharactersOutsideAscii) {
  const fs::path path = dir_ / PathFromUtf8(std::string(kWideName) + ".nwd");
  std::ofstream(path, std::ios::binary) << "Net\r\nDNS=10.0.0.2\r\n" + kHostA + "\r\n";
  Read(Utf8FromPath(path));
  EXPECT_EQ(title, "Net");
  ExpectError("");
  ExpectHosts({{"a", "10.0.0.2", "first"}});
}

// A line made for the file reads back as the host it was made of, in the file's columns.
TEST(NetworkFileLine, PutsEachFieldInItsColumns) {
  const struct {
    std::string name, address, description, line, readName;
  } cases[] = {
      {"anna-pc", "10.0.0.57", "Intel Corporate (00:1b:21:0a:0b:0c)",
       "anna-pc         10.0.0.57       Intel Corporate (00:1b:21:0a:0b:0c)", "anna-pc"},
      {"pc", "192.168.100.200", "", "pc              192.168.100.200", "pc"},
      // A longer name is cut at its 15 columns, at a whole character.
      {"a-very-long-name-indeed", "10.0.0.1", "x y", "a-very-long-nam 10.0.0.1        x y",
       "a-very-long-nam"},
      {"xcafe-cafe-caf\xc3\xa9", "10.0.0.1", "", "xcafe-cafe-caf  10.0.0.1", "xcafe-cafe-caf"},
  };
  for (const auto& c : cases) {
    const std::string line = NetworkFileLine(c.name, c.address, c.description);
    EXPECT_EQ(line, c.line);
    std::string title, dns, error;
    TComputers hosts;
    RecordingMessages messages;
    ReadNetworkText("Office\nDNS=10.0.0.1\n" + line + "\n", "pasted.nwd", title, dns, hosts, error,
                    messages);
    EXPECT_EQ(error, "") << line;
    ASSERT_FALSE(hosts.empty()) << line;
    EXPECT_EQ(hosts[0].Name, c.readName);
    EXPECT_EQ(hosts[0].IPAddress, c.address);
    EXPECT_EQ(hosts[0].Description, c.description);
  }
}

}  // namespace
