// cmd: a small command interpreter that behaves, on pipes, like the one the main program
// drives on Windows. It prints a banner, a blank line and a prompt (the working
// directory and ">"), reads one line at a time from standard input, echoes it after the
// prompt, runs the one program the line names and prints a blank line and the prompt
// again. There are no operators, redirections or variables: every character of the line
// other than blanks, tabs and double quotes is passed on as it is.

#include "standins/commandline.h"
#include "standins/io.h"
#include "model/text.h"
#include "standins/process.h"
#include "standins/timing.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using namespace standin;

constexpr std::string_view kBanner = "Lanterix command interpreter 1.0 (Linux)\r\n\r\n";
// Lines longer than this are refused as a whole rather than buffered without bound.
constexpr std::size_t kMaxLine = 8191;

struct InputLine {
  std::string text;
  bool tooLong = false;
};

// Reads standard input line by line; lines end in LF or CR LF, and a last line may lack
// its end.
class LineReader {
 public:
  std::optional<InputLine> Next() {
    while (true) {
      if (const std::size_t lf = buffer_.find('\n'); lf != std::string::npos) {
        InputLine line{buffer_.substr(0, lf), tooLong_};
        buffer_.erase(0, lf + 1);
        tooLong_ = false;
        if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
        if (line.tooLong) line.text.clear();
        return line;
      }
      if (buffer_.size() > kMaxLine) {
        buffer_.clear();
        tooLong_ = true;
      }
      if (eof_) {
        if (buffer_.empty() && !tooLong_) return std::nullopt;
        InputLine line{std::move(buffer_), tooLong_};
        buffer_.clear();
        tooLong_ = false;
        if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
        if (line.tooLong) line.text.clear();
        return line;
      }
      char chunk[4096];
      const ssize_t n = ::read(0, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        eof_ = true;
        continue;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::string buffer_;
  bool tooLong_ = false;
  bool eof_ = false;
};

std::string Prompt() {
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) return ">";
  return std::string(path) + ">";
}

// A bare name is looked for in the working directory, then along PATH; a name with a
// slash is taken as it is.
std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos)
    return IsExecutableFile(name) ? std::optional{name} : std::nullopt;
  if (IsExecutableFile(name)) return "./" + name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

void NotRecognized(const std::string& name) {
  Err("'" + name + "' is not recognized as an internal or external command,\r\n"
      "operable program or batch file.\r\n");
}

// Runs one line; returns false when the line held nothing to run.
bool Run(const InputLine& line) {
  if (line.tooLong) {
    Err("The input line is too long.\r\n");
    return true;
  }
  const std::vector<std::string> words = SplitCommandLine(line.text);
  if (words.empty()) return false;
  const auto program = FindProgram(words[0]);
  const pid_t pid = program ? StartProgram(*program, words) : -1;
  if (pid < 0) {
    NotRecognized(words[0]);
    return true;
  }
  WaitProgram(pid);
  return true;
}

bool InputArrivesSoon() {
  pollfd input{0, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&input, 1, static_cast<int>(kFirstInputWait.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    Err("cmd: takes no arguments; it reads command lines from standard input.\r\n");
    return 1;
  }
  LineReader reader;
  Out(kBanner);
  // Prompt and echo leave in one write when the first line is already on its way, so no
  // reader sees the prompt before the command.
  std::optional<InputLine> line;
  if (InputArrivesSoon()) {
    line = reader.Next();
    Out(Prompt() + (line ? line->text + std::string(kLineBreak) : std::string{}));
  } else {
    Out(Prompt());
    line = reader.Next();
    if (line) Out(line->text + std::string(kLineBreak));
  }
  while (line) {
    Out(Run(*line) ? std::string(kLineBreak) + Prompt() : Prompt());
    line = reader.Next();
    if (line) Out(line->text + std::string(kLineBreak));
  }
  return 0;
}
