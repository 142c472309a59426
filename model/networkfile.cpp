#include "model/networkfile.h"
#include "model/fileclose.h"

#include "model/dataerror.h"
#include "model/ipaddress.h"
#include "model/largememory.h"
#include "model/text.h"
#include "model/utf8.h"
#include "model/utf8path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kReadChunk = 64 * 1024;
// Why a whole file is refused, as the words after "The file".
constexpr std::string_view kTooLarge =
    "is larger than 100 MB, more than a network description file may hold";
constexpr std::string_view kTooManyHosts =
    "lists more than 1,000,000 hosts, more than a network description file may hold";
constexpr std::string_view kNeverEnds = "is a device or socket, not a network description file";

[[noreturn]] void ThrowIoError(const std::string& what, const std::string& fileName, int error) {
  throw NetworkFileError(what + " \"" + fileName + "\": " + std::strerror(error));
}

/// Takes the counted lines of a description file one at a time and fills the outputs.
class LineInterpreter {
public:
  LineInterpreter(std::string& title, std::string& dnsServer, TComputers& computers,
                  std::string& errorText, DataError& where)
      : title_(title),
        dnsServer_(dnsServer),
        computers_(computers),
        errorText_(errorText),
        where_(where) {}

  void Take(std::string_view line) {
    ++lineNumber_;
    if (line.empty()) {
      return;  // empty lines are not counted
    }
    ++n_;
    if (n_ == -1) {
      title_ = Trim(line);
    } else if (n_ == 0) {
      std::string dns(Trim(line));
      if (const std::size_t at = dns.find("DNS="); at != std::string::npos) {
        dns.erase(at, 4);
      }
      dnsServer_ = std::move(dns);
      if (!IsValidIPAddress(dnsServer_)) {
        errorText_ = "Invalid IP address specified for DNS server";
        where_ = DnsLineError(line, lineNumber_);
      }
    } else {
      TComputer& host = computers_.emplace_back();
      host.Name = Trim(Columns(line, 1, 15));
      host.IPAddress = Trim(Columns(line, 17, 31));
      if (!IsValidIPAddress(host.IPAddress) && errorText_.empty()) {
        errorText_ = "Invalid IP address specified for host " + std::to_string(n_);
        where_ = HostAddressError(line, lineNumber_);
      }
      if (line.size() > 33) {
        host.Description = Trim(line.substr(32));
      }
      host.State = "unknown";
    }
  }

  /// True when the file had a DNS line (at least two counted lines).
  bool HadDnsLine() const { return n_ >= 0; }

private:
  std::string& title_;
  std::string& dnsServer_;
  TComputers& computers_;
  std::string& errorText_;
  DataError& where_;
  int n_ = -2;
  std::size_t lineNumber_ = 0;  // every line, as an editor counts them
};

/// Reads the rest of file into bytes, up to the first Ctrl-Z: nothing after it is read,
/// nor anything after the first limit + 1 bytes (a pipe may never end).
/// Returns the errno of a read failure, 0 when the whole file was read.
int ReadUpToCtrlZ(std::FILE* file, std::string& bytes, std::size_t limit) {
  // The file's size, when it has one (a pipe has none), lets the bytes be held without
  // copying them over as they grow.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
      return errno != 0 ? errno : EIO;
    }
    if (size > 0) {
      bytes.reserve(static_cast<std::size_t>(size));
      AdviseHugePages(bytes.data(), bytes.capacity());
    }
  }
  while (true) {
    const std::size_t before = bytes.size();
    bytes.resize(before + kReadChunk);
    errno = 0;
    const std::size_t got = std::fread(bytes.data() + before, 1, kReadChunk, file);
    bytes.resize(before + got);
    if (const auto* ctrlZ = std::memchr(bytes.data() + before, kCtrlZ, got)) {
      bytes.resize(static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - bytes.data()));
      return 0;
    }
    if (got < kReadChunk) {
      return std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    }
    if (bytes.size() > limit) {
      return 0;
    }
  }
}

/// The number of non-empty lines of text: an upper bound of the hosts it lists.
std::size_t CountNonEmptyLines(std::string_view text) {
  std::size_t count = 0;
  ForEachLine(text, [&count](std::string_view line) { count += !line.empty(); });
  return count;
}

/// Why a file cannot be a description file, judged before it is opened: a device or
/// socket (reading /dev/zero would never end), or a file beyond the size bound; empty when
/// it may be read.
std::string_view RefusalBeforeReading(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_character_file(status) || fs::is_block_file(status) || fs::is_socket(status)) {
    return kNeverEnds;
  }
  if (fs::is_regular_file(status) && fs::file_size(path, ec) > kMaxNetworkFileBytes && !ec) {
    return kTooLarge;
  }
  return {};
}

/// Why bytes read are refused as a whole (the bounds keep a wrong file from taking all
/// memory: each host costs about 200 bytes); empty when they may be read. lines is set to
/// their non-empty lines.
std::string_view RefusalOfBytes(std::string_view bytes, std::size_t& lines) {
  if (bytes.size() > kMaxNetworkFileBytes) {
    return kTooLarge;
  }
  lines = CountNonEmptyLines(bytes);
  return lines > kMaxNetworkFileHosts + 2 ? kTooManyHosts : std::string_view{};  // + title, DNS
}

/// Shows the refusal of a whole file and leaves its text in errorText.
void Refuse(const std::string& name, std::string_view refusal, std::string& errorText,
            IMessages& messages) {
  const std::string problem = "the file " + std::string(refusal);
  errorText = "The file " + std::string(refusal) + ".";
  messages.ShowWithDetails(MessageKind::Error, "Data error", errorText,
                           DescribeDataError(name, DataError{0, 0, problem, {}}));
}

// On Windows the narrow fopen would read the name in the ANSI code page.
std::FILE* OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

/// Reads the lines of a description file into the outputs; true when it had a DNS line.
bool TakeLines(std::string_view bytes, std::size_t lines, std::string& title,
               std::string& dnsServer, TComputers& computers, std::string& errorText,
               DataError& where) {
  // Room for every host at once: no host list copied over while it grows.
  computers.reserve(lines + 1);
  AdviseHugePages(computers.data(), computers.capacity() * sizeof(TComputer));
  LineInterpreter interpreter(title, dnsServer, computers, errorText, where);
  ForEachLine(bytes, [&interpreter](std::string_view line) { interpreter.Take(line); });
  return interpreter.HadDnsLine();
}

/// Adds the DNS server as the last host, unless a host has its address already: it is
/// checked like the others, since its state decides whether DNS names are read.
void AddDnsServerIfUnlisted(TComputers& computers, const std::string& dnsServer) {
  for (const TComputer& host : computers) {
    if (host.IPAddress == dnsServer) {
      return;
    }
  }
  TComputer& server = computers.emplace_back();
  server.IPAddress = dnsServer;
  server.State = "unknown";
}

/// Reports the first data error, or completes the host list with the DNS server.
void Conclude(const std::string& name, bool hadDnsLine, const std::string& dnsServer,
              TComputers& computers, std::string& errorText, DataError& where,
              IMessages& messages) {
  if (!hadDnsLine) {
    // A file without a DNS line names no DNS server: reported like an empty DNS line.
    errorText = "Invalid IP address specified for DNS server";
    where = MissingDnsLineError();
  }
  if (!errorText.empty()) {
    errorText += "! Please, make correction in the network description file.";
    messages.ShowWithDetails(MessageKind::Error, "Data error", errorText,
                             DescribeDataError(name, where));
    return;
  }
  AddDnsServerIfUnlisted(computers, dnsServer);
}

}  // namespace

void ReadNetworkFile(const std::string& fileName, std::string& title, std::string& dnsServer,
                     TComputers& computers, std::string& errorText, IMessages& messages) {
  title.clear();
  dnsServer.clear();
  computers.clear();
  errorText.clear();

  const std::filesystem::path path = PathFromUtf8(fileName);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    ThrowIoError("Cannot open file", fileName, EISDIR);
  }
  if (const std::string_view refusal = RefusalBeforeReading(path); !refusal.empty()) {
    Refuse(fileName, refusal, errorText, messages);
    return;
  }
  errno = 0;
  const UniqueFile file(OpenForReading(path));
  if (!file) {
    ThrowIoError("Cannot open file", fileName, errno != 0 ? errno : EIO);
  }

  std::string bytes;
  const int readError = ReadUpToCtrlZ(file.get(), bytes, kMaxNetworkFileBytes);
  if (readError != 0) {
    // What was read before the failure goes into the outputs, except an unfinished line.
    const std::size_t lastBreak = bytes.find_last_of("\r\n");
    bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak);
  }
  std::size_t lines = 0;
  if (const std::string_view refusal = RefusalOfBytes(bytes, lines); !refusal.empty()) {
    Refuse(fileName, refusal, errorText, messages);
    return;
  }
  DataError where;
  const bool hadDnsLine = TakeLines(bytes, lines, title, dnsServer, computers, errorText, where);
  if (readError != 0) {
    ThrowIoError("Cannot read file", fileName, readError);
  }
  Conclude(fileName, hadDnsLine, dnsServer, computers, errorText, where, messages);
}

void ReadNetworkText(std::string_view bytes, const std::string& name, std::string& title,
                     std::string& dnsServer, TComputers& computers, std::string& errorText,
                     IMessages& messages) {
  title.clear();
  dnsServer.clear();
  computers.clear();
  errorText.clear();
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::size_t lines = 0;
  if (const std::string_view refusal = RefusalOfBytes(bytes, lines); !refusal.empty()) {
    Refuse(name, refusal, errorText, messages);
    return;
  }
  DataError where;
  const bool hadDnsLine = TakeLines(bytes, lines, title, dnsServer, computers, errorText, where);
  Conclude(name, hadDnsLine, dnsServer, computers, errorText, where, messages);
}

std::string NetworkFileLine(std::string_view name, std::string_view address,
                            std::string_view description) {
  constexpr std::size_t kNameBytes = 15;     // columns 1-15
  constexpr std::size_t kAddressBytes = 15;  // columns 17-31
  // Whole characters of the name that fit its columns.
  std::size_t cut = 0;
  while (cut < name.size()) {
    const std::size_t next = cut + DecodeUtf8(name, cut).length;
    if (next > kNameBytes) break;
    cut = next;
  }
  std::string line(name.substr(0, cut));
  line.resize(kNameBytes + 1, ' ');
  line += address;
  if (description.empty()) return line;
  line.resize(std::max(line.size(), kNameBytes + 1 + kAddressBytes) + 1, ' ');
  return line + std::string(description);
}
