// Prints what the tool locator finds from where this program lies, one line each:
// interpreter, ping, arp, nslookup; messages the locator would show go to stderr.
#include "engine/toollocator.h"

#include <cstdio>

namespace {
class PrintedMessages final : public IMessages {
public:
  void Show(MessageKind, const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};
}  // namespace

int main() {
  PrintedMessages messages;
  std::printf("%s\n", InterpreterProgram().c_str());
  for (const char* tool : {"ping", "arp", "nslookup"})
    std::printf("%s\n", FindWindowsCommand(tool, messages).c_str());
  return 0;
}
