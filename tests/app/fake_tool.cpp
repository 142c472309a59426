// A stand-in for ping.exe, arp.exe and nslookup.exe in tests of the whole program: it
// prints recorded Windows output chosen by its own file name and its argument, or
// misbehaves as LANTERIX_FAKE_MODE asks.
//   ping.exe ADDRESS: addresses ending in ".1" answer, others time out.
//   arp.exe -a: an ARP table listing 127.0.0.1 and 127.0.0.2.
//   nslookup.exe ADDRESS: a name for 127.0.0.1 and 127.0.0.2, "can't find" for others.
// Modes: hang (prints nothing, never ends), flood (prints ~8 MB), binary (NUL bytes and
// invalid UTF-8), silent (exits without output). LANTERIX_FAKE_LOG, when set, names a
// file that gets one line per run: the program name and each argument in brackets.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Output is held back and leaves in one piece at the end, as a tool's short output
// normally reaches the interpreter's pipe.
void Say(const std::string& line) {
  std::fputs((line + "\r\n").c_str(), stdout);
}

std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void Log(int argc, char** argv) {
  const char* logName = std::getenv("LANTERIX_FAKE_LOG");
  if (!logName) return;
  if (FILE* log = std::fopen(logName, "a")) {
    std::fputs(BaseName(argv[0]).c_str(), log);
    for (int i = 1; i < argc; ++i) std::fprintf(log, " [%s]", argv[i]);
    std::fputs("\n", log);
    std::fclose(log);
  }
}

bool Misbehave(const std::string& mode) {
  if (mode == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (mode == "flood") {
    const std::string line(126, 'x');
    for (int i = 0; i < 64 * 1024; ++i) Say(line);
    return true;
  }
  if (mode == "binary") {
    const char bytes[] = "Pinging\0 hidden\r\n\xff\xfe\xc3 broken \x80\r\n";
    std::fwrite(bytes, 1, sizeof bytes - 1, stdout);
    std::fflush(stdout);
    return true;
  }
  return mode == "silent";
}

void Ping(const std::string& address) {
  const bool answers = address.size() >= 2 && address.compare(address.size() - 2, 2, ".1") == 0;
  Say("");
  Say("Pinging " + address + " with 32 bytes of data:");
  for (int i = 0; i < 4; ++i)
    Say(answers ? "Reply from " + address + ": bytes=32 time<1ms TTL=64" : "Request timed out.");
  Say("");
  Say("Ping statistics for " + address + ":");
  Say(answers ? "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),"
              : "    Packets: Sent = 4, Received = 0, Lost = 4 (100% loss),");
}

void Arp() {
  Say("");
  Say("Interface: 127.0.0.1 --- 0x1");
  Say("  Internet Address      Physical Address      Type");
  Say("  127.0.0.1             00-11-22-33-44-01     dynamic   ");
  Say("  127.0.0.2             00-11-22-33-44-02     static    ");
}

void Nslookup(const std::string& address) {
  Say("Server:  UnKnown");
  Say("Address:  127.0.0.1");
  Say("");
  if (address == "127.0.0.1" || address == "127.0.0.2") {
    Say("Name:    host-" + address.substr(address.size() - 1) + ".lab");
    Say("Address:  " + address);
    Say("");
  } else {
    std::fprintf(stderr, "*** UnKnown can't find %s: Non-existent domain\r\n", address.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  Log(argc, argv);
  const char* mode = std::getenv("LANTERIX_FAKE_MODE");
  if (mode && Misbehave(mode)) return 0;
  const std::string name = BaseName(argv[0]);
  const std::string argument = argc > 1 ? argv[1] : "";
  if (name == "ping.exe") {
    Ping(argument);
  } else if (name == "arp.exe") {
    Arp();
  } else if (name == "nslookup.exe") {
    Nslookup(argument);
  } else {
    Say("marker program ran: " + name);
  }
  return 0;
}
