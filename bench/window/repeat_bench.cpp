// A repeated check in the main window, 100 rounds of 15 hosts through scripted
// interpreters (no tools, no network), with states that change every round. Prints the
// memory the process holds along the way: it should stay flat, since a round keeps only
// its own transcript and results.
#include "app/mainwindow.h"
#include "engine/fakeinterpreter.h"
#include "engine/toollocator.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kHosts = 15;
constexpr int kRounds = 100;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Windows-like output; hosts answer or not by the round, so every round changes states.
std::string Answer(const std::string& line, int round) {
  const std::string address = line.substr(line.rfind(' ') + 1);
  if (line.find("ping.exe") != std::string::npos) {
    const bool answers = (std::stoi(address.substr(address.rfind('.') + 1)) + round) % 2 == 0;
    std::string out = "\r\nPinging " + address + " with 32 bytes of data:\r\n";
    for (int k = 0; k < 4; ++k)
      out += answers ? "Reply from " + address + ": bytes=32 time<1ms TTL=64\r\n"
                     : "Request timed out.\r\n";
    return out + "\r\nPing statistics for " + address + ":\r\n";
  }
  if (line.find("arp.exe") != std::string::npos) {
    std::string out = "\r\nInterface: 10.0.0.100 --- 0xb\r\n"
                      "  Internet Address      Physical Address      Type\r\n";
    for (int n = 1; n <= kHosts; ++n) {
      std::string entry = "  10.0.0." + std::to_string(n);
      entry.resize(24, ' ');
      out += entry + "00-1b-21-00-00-" + (n < 16 ? "0" : "") + std::to_string(n % 10) +
             "     dynamic   \r\n";
    }
    return out;
  }
  return "Server:  UnKnown\r\nAddress:  10.0.0.1\r\n\r\nName:    host-" + address + ".lan\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication application(argc, argv);

  const std::string fileName = "/tmp/lanterix-repeat-" + std::to_string(getpid()) + ".nwd";
  {
    std::ofstream file(fileName);
    file << "Repeat benchmark\nDNS=10.0.0.2\n";
    for (int n = 1; n <= kHosts; ++n)
      file << "host" << n << std::string(n < 10 ? 11 : 10, ' ') << "10.0.0." << n << "\n";
  }
  PrintedBoxes boxes;
  boxes.fileName = fileName;
  TfLanterix window(boxes);
  window.FormActivate();
  window.mNetworkNewClick();
  std::remove(fileName.c_str());

  FakeInterpreters fake;
  fake.cwd = InterpreterText(WorkingDirectory());
  fake.readableAtOnce = true;
  int round = 0;
  fake.respond = [&round](const std::string& line) { return Answer(line, round); };
  window.Engine().SetProcessFactory([&fake] { return fake.NewProcess(); });
  window.SetMakerLookup([](const std::string&) { return std::optional<std::string>(); });
  window.SetRepeatInterval(std::chrono::milliseconds(0));

  QElapsedTimer clock;
  clock.start();
  QObject::connect(&window.Engine(), &CheckEngine::finished, [&] {
    ++round;
    fake.Forget();
    if (round == 1 || round % 10 == 0)
      std::printf("round %3d  resident %6ld KiB  transcript %6zu bytes  %.1f s\n", round,
                  ResidentKiB(), window.Engine().transcript().Text().size(),
                  static_cast<double>(clock.elapsed()) / 1000.0);
    if (round == kRounds) application.quit();
  });
  std::printf("%d rounds of a repeated check of %d hosts (scripted interpreters)\n", kRounds,
              kHosts);
  window.findChild<QAction*>(QStringLiteral("mOptionsRepeat"))->trigger();
  window.btRunClick();
  application.exec();
  return round == kRounds ? 0 : 1;
}
