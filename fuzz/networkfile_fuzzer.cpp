// The description file reader on arbitrary bytes. The bytes go into an anonymous memory
// file that the reader opens through /proc/self/fd, so nothing touches the disk.
// Properties: the error text and the message box agree; an accepted file has only valid
// addresses and lists its DNS server; a rejected one carries the full message; every
// host is "unknown"; the host count follows from the counted lines.

#include "check.h"
#include "model/ipaddress.h"
#include "model/networkfile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Box {
  MessageKind kind;
  std::string caption;
  std::string text;
};

class RecordedMessages : public IMessages {
public:
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override {
    boxes.push_back({kind, caption, text});
  }
  std::vector<Box> boxes;
};

int MemoryFile() {
  static const int fd = memfd_create("lanterix-fuzz.nwd", 0);
  FUZZ_REQUIRE(fd >= 0);
  return fd;
}

void Store(int fd, const std::uint8_t* data, std::size_t size) {
  FUZZ_REQUIRE(ftruncate(fd, 0) == 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    FUZZ_REQUIRE(wrote > 0);
    done += static_cast<std::size_t>(wrote);
  }
}

/// The non-empty lines of the file: cut at the first Ctrl-Z, then split at CR LF, CR
/// and LF alike.
std::vector<std::string> CountedLines(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (end || text[i] == '\r' || text[i] == '\n') {
      if (!line.empty()) {
        lines.push_back(line);
      }
      line.clear();
      if (!end && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
    } else {
      line += text[i];
    }
  }
  return lines;
}

bool StartsWith(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = MemoryFile();
  Store(fd, data, size);

  std::string title = "stale";
  std::string dnsServer = "stale";
  TComputers computers(3);
  std::string errorText = "stale";
  RecordedMessages messages;
  try {
    ReadNetworkFile("/proc/self/fd/" + std::to_string(fd), title, dnsServer, computers,
                    errorText, messages);
  } catch (const NetworkFileError& error) {
    std::fprintf(stderr, "unexpected input/output error: %s\n", error.what());
    std::abort();
  }

  const std::vector<std::string> lines = CountedLines(data, size);
  const std::size_t hostLines = lines.size() > 2 ? lines.size() - 2 : 0;

  for (const TComputer& host : computers) {
    FUZZ_REQUIRE(host.State == "unknown");
    FUZZ_REQUIRE(host.MACAddress.empty() && host.DNSName.empty());
  }

  if (errorText.empty()) {
    FUZZ_REQUIRE(messages.boxes.empty());
    FUZZ_REQUIRE(lines.size() >= 2);
    FUZZ_REQUIRE(IsValidIPAddress(dnsServer));
    for (const TComputer& host : computers) {
      FUZZ_REQUIRE(IsValidIPAddress(host.IPAddress));
    }
    const auto listed = [&](std::size_t count) {
      return std::any_of(computers.begin(), computers.begin() + static_cast<std::ptrdiff_t>(count),
                         [&](const TComputer& host) { return host.IPAddress == dnsServer; });
    };
    FUZZ_REQUIRE(listed(computers.size()));
    // The DNS server row is added exactly when no host line lists it.
    FUZZ_REQUIRE(computers.size() == hostLines + (listed(std::min(hostLines, computers.size())) ? 0 : 1));
  } else {
    FUZZ_REQUIRE(messages.boxes.size() == 1);
    FUZZ_REQUIRE(messages.boxes[0].kind == MessageKind::Error);
    FUZZ_REQUIRE(messages.boxes[0].caption == "Data error");
    FUZZ_REQUIRE(messages.boxes[0].text == errorText);
    FUZZ_REQUIRE(StartsWith(errorText, "Invalid IP address specified for "));
    FUZZ_REQUIRE(EndsWith(errorText, "! Please, make correction in the network description file."));
    FUZZ_REQUIRE(computers.size() == hostLines);
  }

  // The title is the first counted line, trimmed of codes 0 to 32.
  if (!lines.empty()) {
    std::string expected = lines[0];
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!expected.empty() && blank(expected.back())) expected.pop_back();
    expected.erase(expected.begin(), std::find_if_not(expected.begin(), expected.end(), blank));
    FUZZ_REQUIRE(title == expected);
  } else {
    FUZZ_REQUIRE(title.empty());
  }
  return 0;
}
