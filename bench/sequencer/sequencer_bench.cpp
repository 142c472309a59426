// A whole check of 15 loopback hosts through the real interpreter and tools, compared
// with the same commands run directly. Prints the check's total time, the tools' own
// time, their ratio, and the longest gap between two timer ticks during the check.
//
// Run it with bench/sequencer/run.sh, which gives it a network namespace of its own with
// a DNS server on that namespace's loopback, so no query leaves the machine.
#include "app/mainwindow.h"
#include "tools/toollocator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kHosts = 15;

std::string Address(int host) { return "127.0.0." + std::to_string(host); }

double RunDirectly(const TfLanterix& window) {
  QElapsedTimer clock;
  clock.start();
  auto run = [](const std::string& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(QString::fromStdString(program), arguments);
    if (!tool.waitForFinished(-1) || tool.readAll().isEmpty())
      std::fprintf(stderr, "%s failed: %s\n", program.c_str(), qPrintable(tool.errorString()));
  };
  for (int host = 1; host <= kHosts; ++host)
    run(window.sPingPath, {QString::fromStdString(Address(host))});
  run(window.sArpPath, {"-a"});
  for (int host = 1; host <= kHosts; ++host)
    run(window.sNslookupPath, {QString::fromStdString(Address(host))});
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);

  const std::string fileName = "/tmp/lanterix-bench-" + std::to_string(getpid()) + ".nwd";
  {
    std::ofstream file(fileName);
    file << "Benchmark\nDNS=127.0.0.1\n";
    for (int host = 1; host <= kHosts; ++host)
      file << "host" << host << std::string(host < 10 ? 11 : 10, ' ') << Address(host) << "\n";
  }
  PrintedBoxes boxes;
  boxes.fileName = fileName;
  TfLanterix window(boxes);
  window.FormActivate();
  window.mNetworkNewClick();
  std::remove(fileName.c_str());
  if (window.sPingPath.empty() || window.aComputers.size() != kHosts) {
    std::fprintf(stderr, "the tools or the host list are missing\n");
    return 1;
  }

  // A 1 ms probe timer: the longest gap between its firings is the longest time the
  // window could not answer.
  QTimer probe;
  probe.setInterval(1);
  probe.setTimerType(Qt::PreciseTimer);
  QElapsedTimer sinceProbe;
  qint64 longestGapNs = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    longestGapNs = std::max(longestGapNs, sinceProbe.nsecsElapsed());
    sinceProbe.start();
  });
  int ticks = 0;
  QObject::connect(&window.tiCmd, &QTimer::timeout, [&] { ++ticks; });
  sinceProbe.start();
  probe.start();
  QElapsedTimer clock;
  clock.start();
  window.btRunClick();
  while (window.tiCmd.isActive()) application.processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double checkMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  probe.stop();
  const double toolsMs = RunDirectly(window);

  int alive = 0;
  for (int row = 1; row <= kHosts; ++row) alive += window.grid.Cell(ColState, row) == "alive";
  std::printf("hosts                         %d (%d alive)\n", kHosts, alive);
  std::printf("check through the interpreter %.1f ms\n", checkMs);
  std::printf("same commands run directly    %.1f ms\n", toolsMs);
  std::printf("overhead of the sequencer     %.1f %% (goal: under 10 %%)\n",
              (checkMs / toolsMs - 1.0) * 100.0);
  std::printf("timer ticks (polls)           %d\n", ticks);
  std::printf("longest time the window was busy %.1f ms (timer interval %d ms)\n",
              static_cast<double>(longestGapNs) / 1e6, CommandSequencer::kTimerIntervalMs);
  return 0;
}
