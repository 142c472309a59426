// A whole check of 15 loopback hosts through the real interpreter and tools, one command
// after another as the window runs it, compared with the same commands run directly.
// Prints the check's total time, the tools' own time, their ratio, and the longest time
// the event loop could not answer during the check.
//
// Run it with bench/sequencer/run.sh, which gives it a network namespace of its own with
// a DNS server on that namespace's loopback, so no query leaves the machine.
#include "model/messages.h"
#include "engine/checkengine.h"
#include "engine/toollocator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

constexpr int kHosts = 15;

std::string Address(int host) { return "127.0.0." + std::to_string(host); }

class PrintedMessages final : public IMessages {
public:
  void Show(MessageKind, const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};

double RunDirectly(const ToolPaths& tools) {
  QElapsedTimer clock;
  clock.start();
  auto run = [](const std::string& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(QString::fromStdString(program), arguments);
    if (!tool.waitForFinished(-1) || tool.readAll().isEmpty())
      std::fprintf(stderr, "%s failed: %s\n", program.c_str(), qPrintable(tool.errorString()));
  };
  for (int host = 1; host <= kHosts; ++host)
    run(tools.ping, {QString::fromStdString(Address(host))});
  run(tools.arp, {"-a"});
  for (int host = 1; host <= kHosts; ++host)
    run(tools.nslookup, {QString::fromStdString(Address(host))});
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);

  PrintedMessages messages;
  const ToolPaths tools{FindWindowsCommand("ping", messages), FindWindowsCommand("arp", messages),
                        FindWindowsCommand("nslookup", messages)};
  if (tools.ping.empty() || tools.arp.empty() || tools.nslookup.empty()) return 1;
  TComputers hosts(kHosts);
  for (int host = 1; host <= kHosts; ++host) {
    hosts[host - 1].IPAddress = Address(host);
    hosts[host - 1].State = "unknown";
  }

  // A 1 ms probe timer: the longest gap between its firings is the longest time the
  // event loop could not answer.
  QTimer probe;
  probe.setInterval(1);
  probe.setTimerType(Qt::PreciseTimer);
  QElapsedTimer sinceProbe;
  qint64 longestGapNs = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    longestGapNs = std::max(longestGapNs, sinceProbe.nsecsElapsed());
    sinceProbe.start();
  });
  CheckEngine engine;
  sinceProbe.start();
  probe.start();
  QElapsedTimer clock;
  clock.start();
  engine.Start(hosts, tools, Address(1));
  engine.WaitForEnd(std::chrono::minutes(5));
  const double checkMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  probe.stop();
  const double toolsMs = RunDirectly(tools);

  int alive = 0;
  for (const HostResult& result : engine.Results()) alive += result.state == "alive";
  std::printf("hosts                         %d (%d alive)\n", kHosts, alive);
  std::printf("check through the interpreter %.1f ms\n", checkMs);
  std::printf("same commands run directly    %.1f ms\n", toolsMs);
  std::printf("overhead of the sequencer     %.1f %% (goal: under 10 %%)\n",
              (checkMs / toolsMs - 1.0) * 100.0);
  std::printf("longest time the event loop was busy %.1f ms (poll interval %d ms)\n",
              static_cast<double>(longestGapNs) / 1e6, CommandSequencer::kTimerIntervalMs);
  return 0;
}
