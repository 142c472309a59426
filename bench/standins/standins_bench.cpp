// Speed of the Linux stand-ins, measured in the network lab of tests/lab/lab.sh: the
// interpreter's first prompt, arp.exe -a, nslookup.exe against an answering server, and
// ping.exe against an answering host and a silent address. Prints each figure (median,
// minimum and maximum of several runs) beside its goal.
//
// How to run (needs root for the lab; without root it says so and exits 0):
//   cmake --build build --target standins_bench && sudo build/bin/standins_bench
// It finds the stand-ins beside itself, builds the lab, runs the tools inside the lab's
// client namespace and removes the lab when it ends.

#include "standins/runner.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <sys/mount.h>

namespace {

const std::string kBin = runner::OwnFolder();
const std::string kLabScript = std::string(LANTERIX_SOURCE_DIR) + "/tests/lab/lab.sh";

struct LabGuard {
  std::map<std::string, std::string> facts;
  ~LabGuard() {
    if (facts.count("LAB_NAME")) runner::Run({"bash", kLabScript, "down", facts["LAB_NAME"]});
  }
};

// Moves this process into the lab client's network namespace and gives it the client's
// resolv.conf, as "ip netns exec" would, so the tools run without that wrapper's cost.
bool EnterClient(const std::string& ns) {
  const int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) return false;
  ::close(fd);
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) != 0) return false;
  const std::string conf = "/etc/netns/" + ns + "/resolv.conf";
  return ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

// Median of the baseline (starting /bin/true), subtracted to show a tool's own share.
double baselineMs = 0;

void Report(const char* what, std::vector<double> ms, double goalMs) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("%-44s median %8.2f ms (%8.2f over baseline)   min %8.2f   max %8.2f   runs %2zu", what, median,
              median - baselineMs, ms.front(), ms.back(), ms.size());
  if (goalMs > 0) std::printf("   goal < %4.0f ms: %s", goalMs, median < goalMs ? "met" : "MISSED");
  std::printf("\n");
}

template <typename F>
std::vector<double> Measure(int runs, F run) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) ms.push_back(run() * 1000);
  return ms;
}

double Timed(const std::vector<std::string>& argv, const std::string& mustContain) {
  const auto r = runner::Run(argv);
  if (r.out.find(mustContain) == std::string::npos) {
    std::fprintf(stderr, "unexpected output of %s:\n%s%s\n", argv[0].c_str(), r.out.c_str(), r.err.c_str());
    std::exit(1);
  }
  return r.seconds;
}

}  // namespace

int main() {
  if (::geteuid() != 0) {
    std::printf("standins_bench: needs root to build its network lab; nothing measured.\n");
    return 0;
  }
  LabGuard lab;
  const auto up = runner::Run({"bash", kLabScript, "up", "ltxb"});
  for (const auto& line : runner::Lines(up.out))
    for (std::size_t start = 0, end; start < line.size(); start = end + 1) {
      end = std::min(line.find('\n', start), line.size());
      const std::string fact = line.substr(start, end - start);
      if (const auto eq = fact.find('='); eq != std::string::npos) lab.facts[fact.substr(0, eq)] = fact.substr(eq + 1);
    }
  if (up.exitCode != 0 || !EnterClient(lab.facts["LAB_CLIENT_NS"])) {
    std::fprintf(stderr, "standins_bench: could not set up the lab: %s\n", up.err.c_str());
    return 1;
  }
  const auto tool = [](const char* name) { return kBin + "/" + name; };
  const std::string prompt = std::filesystem::current_path().string() + ">";
  const std::string host = lab.facts["LAB_HOST1_IP"];

  // What starting any program costs here, for comparison.
  auto baseline = Measure(30, [&] { return runner::Run({"/bin/true"}).seconds; });
  Report("baseline: starting /bin/true", baseline, 0);
  std::sort(baseline.begin(), baseline.end());
  baselineMs = baseline[baseline.size() / 2];
  // The main program writes its command right after starting the interpreter; the first
  // prompt reaches it together with the echoed command.
  Report("cmd: first prompt (command written at start)", Measure(50, [&] {
           return runner::Run({tool("cmd")}, runner::UntilOutput(prompt + "x", "x\r\n")).firstOutputSeconds;
         }), 5);
  Report("cmd: first prompt (no input; waits for it)", Measure(10, [&] {
           return runner::Run({tool("cmd")}, runner::UntilOutput(prompt)).firstOutputSeconds;
         }), 100);
  Timed({tool("ping.exe"), "-n", "1", host}, "TTL=");  // fills the neighbour table
  Report("arp.exe -a", Measure(30, [&] { return Timed({tool("arp.exe"), "-a"}, "Interface:"); }), 20);
  Report("nslookup.exe, answering server", Measure(30, [&] {
           return Timed({tool("nslookup.exe"), lab.facts["LAB_HOST2_IP"]}, "Name:");
         }), 20);
  Report("ping.exe, answering host", Measure(20, [&] { return Timed({tool("ping.exe"), host}, "TTL="); }), 50);
  // A fresh silent address each run: after a failed address resolution the client
  // reports the address unreachable for a while instead of letting requests time out.
  std::vector<std::string> silent;
  std::string list = lab.facts["LAB_SILENT_IPS"];
  list.erase(std::remove(list.begin(), list.end(), '\''), list.end());
  for (std::size_t start = 0, end; start < list.size(); start = end + 1) {
    end = std::min(list.find(' ', start), list.size());
    silent.push_back(list.substr(start, end - start));
  }
  std::size_t next = 0;
  Report("ping.exe, silent address", Measure(static_cast<int>(silent.size()), [&] {
           return Timed({tool("ping.exe"), silent[next++]}, "Request timed out.\r\nRequest timed out.\r\n"
                                                           "Request timed out.\r\nRequest timed out.\r\n");
         }), 2000);
  return 0;
}
