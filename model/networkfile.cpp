#include "model/networkfile.h"

#include "model/ipaddress.h"
#include "model/text.h"
#include "model/utf8path.h"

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

[[noreturn]] void ThrowIoError(const std::string& what, const std::string& fileName, int error) {
  throw NetworkFileError(what + " \"" + fileName + "\": " + std::strerror(error));
}

/// Takes the counted lines of a description file one at a time and fills the outputs.
class LineInterpreter {
public:
  LineInterpreter(std::string& title, std::string& dnsServer, TComputers& computers,
                  std::string& errorText)
      : title_(title), dnsServer_(dnsServer), computers_(computers), errorText_(errorText) {}

  void Take(std::string_view line) {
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
      }
    } else {
      TComputer& host = computers_.emplace_back();
      host.Name = Trim(Columns(line, 1, 15));
      host.IPAddress = Trim(Columns(line, 17, 31));
      if (!IsValidIPAddress(host.IPAddress) && errorText_.empty()) {
        errorText_ = "Invalid IP address specified for host " + std::to_string(n_);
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
  int n_ = -2;
};

/// Splits bytes into lines at LF, CR LF and a lone CR, across chunk borders, and stops
/// for good at Ctrl-Z.
class LineSplitter {
public:
  explicit LineSplitter(LineInterpreter& sink) : sink_(sink) {}

  /// Returns false once Ctrl-Z was met: nothing after it is read.
  bool Feed(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        if (!afterCR_) {
          Emit();
        }
        afterCR_ = false;
      } else if (c == '\r') {
        Emit();
        afterCR_ = true;
      } else if (c == kCtrlZ) {
        Emit();
        return false;
      } else {
        line_.push_back(c);
        afterCR_ = false;
      }
    }
    return true;
  }

  /// The text after the last line break is a line as well.
  void Finish() { Emit(); }

private:
  void Emit() {
    sink_.Take(line_);
    line_.clear();
  }

  LineInterpreter& sink_;
  std::string line_;
  bool afterCR_ = false;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// On Windows the narrow fopen would read the name in the ANSI code page.
std::FILE* OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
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
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(path));
  if (!file) {
    ThrowIoError("Cannot open file", fileName, errno != 0 ? errno : EIO);
  }

  LineInterpreter interpreter(title, dnsServer, computers, errorText);
  LineSplitter splitter(interpreter);
  std::string buffer(kReadChunk, '\0');
  bool more = true;
  while (more) {
    errno = 0;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got < buffer.size() && std::ferror(file.get())) {
      // What was read before the failure stays in the outputs, except an unfinished line.
      ThrowIoError("Cannot read file", fileName, errno != 0 ? errno : EIO);
    }
    more = splitter.Feed(std::string_view(buffer.data(), got));
    if (got < buffer.size()) {
      if (more) {
        splitter.Finish();
      }
      more = false;
    }
  }

  if (!interpreter.HadDnsLine()) {
    // A file without a DNS line names no DNS server: reported like an empty DNS line.
    errorText = "Invalid IP address specified for DNS server";
  }
  if (!errorText.empty()) {
    errorText += "! Please, make correction in the network description file.";
    messages.Show(MessageKind::Error, "Data error", errorText);
    return;
  }
  for (const TComputer& host : computers) {
    if (host.IPAddress == dnsServer) {
      return;
    }
  }
  TComputer& server = computers.emplace_back();
  server.IPAddress = dnsServer;
  server.State = "unknown";
}
