// What one command of a check costs beyond its tool's own work: a check of hosts whose
// tools end at once (/bin/true) through the real interpreter, with 1 and with 256
// commands at once, the interpreters started as the check engine starts them. Prints the
// time and the processor time (this program and its children) per command. Sends nothing
// anywhere.
#include "engine/checkengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kHosts = 500;
const char* kQuickTool = std::getenv("QUICK_TOOL") ? std::getenv("QUICK_TOOL") : "/bin/true";

double ProcessorSeconds(int who) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  rusage usage{};
  getrusage(who, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Cost {
  double wallMs;
  double ownMs;       // this program's processor time
  double childrenMs;  // the interpreters' and tools'
};

Cost PerCommand(int jobs) {
  TComputers hosts(kHosts);
  for (int n = 0; n < kHosts; ++n) hosts[n].IPAddress = "10.0." + std::to_string(n / 250) + "." +
                                                        std::to_string(n % 250 + 1);
  const ToolPaths tools{kQuickTool, kQuickTool, kQuickTool};
  CheckEngine engine;
  CheckEngine::Settings settings;
  settings.jobs = jobs;
  const double ownBefore = ProcessorSeconds(RUSAGE_SELF);
  const double childrenBefore = ProcessorSeconds(RUSAGE_CHILDREN);
  QElapsedTimer clock;
  clock.start();
  engine.Start(hosts, tools, "10.255.255.255", settings);
  engine.WaitForEnd(std::chrono::minutes(5));
  const double wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  // The last interpreters are reaped before the processor time of children is read.
  while (engine.InterpretersAlive() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double commands = 2.0 * kHosts + 1;
  return {wallMs / commands, (ProcessorSeconds(RUSAGE_SELF) - ownBefore) * 1000 / commands,
          (ProcessorSeconds(RUSAGE_CHILDREN) - childrenBefore) * 1000 / commands};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::printf("%d commands (%d hosts), each a fresh interpreter running %s\n", 2 * kHosts + 1,
              kHosts, kQuickTool);
  std::printf("%5s %15s %28s\n", "jobs", "ms per command", "processor ms: own, children");
  for (const int jobs : {1, 256}) {
    const Cost cost = PerCommand(jobs);
    std::printf("%5d %15.3f %20.3f %7.3f\n", jobs, cost.wallMs, cost.ownMs, cost.childrenMs);
  }
  std::printf("goal: under 1.5 ms per command at 256 jobs\n");
  return 0;
}
