// Times ReadNetworkFile on description files of 10,000 and 100,000 hosts, written to a
// temporary folder first: host lines with name, address and description in their
// columns, LF or CR LF line ends. The goal is under 50 ms at 100,000 hosts.
//
// Each figure is the median of several reads, as wall time, processor time and page
// faults. A read into fresh memory pays the kernel for every new page of the host list
// (192 bytes a host); a read whose memory was freed by the previous one and kept by the
// allocator shows the reader's own work. Both are printed.

#include "model/networkfile.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 9;

class NoMessages final : public IMessages {
public:
  void Show(MessageKind, const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "unexpected message: %s: %s\n", caption.c_str(), text.c_str());
  }
};

std::string Address(std::size_t k) {
  return "10." + std::to_string(k / 62500) + "." + std::to_string(k / 250 % 250) + "." +
         std::to_string(k % 250 + 1);
}

std::string HostLine(std::size_t k) {
  std::string line = "pc-" + std::to_string(k);
  line.resize(16, ' ');
  line += Address(k);
  line.resize(32, ' ');
  return line + "Workstation " + std::to_string(k) + ", second floor";
}

void WriteFile(const std::filesystem::path& path, std::size_t hostCount, const char* lineEnd) {
  std::ofstream file(path, std::ios::binary);
  // The DNS server is listed nowhere, so it becomes the last host.
  file << "Benchmark network" << lineEnd << "DNS=10.255.255.1" << lineEnd;
  for (std::size_t k = 0; k < hostCount; ++k) file << HostLine(k) << lineEnd;
}

double CpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long PageFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

struct Figures {
  double wallMs = 0;
  double cpuMs = 0;
  long pageFaults = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Figures TimeReading(const std::filesystem::path& path, std::size_t expectedHosts) {
  NoMessages messages;
  std::vector<double> wall, cpu, faults;
  for (int round = 0; round < kRounds; ++round) {
    std::string title, dnsServer, errorText;
    TComputers hosts;
    const long faultsBefore = PageFaults();
    const double cpuBefore = CpuMs();
    const auto start = std::chrono::steady_clock::now();
    ReadNetworkFile(path.string(), title, dnsServer, hosts, errorText, messages);
    const auto stop = std::chrono::steady_clock::now();
    cpu.push_back(CpuMs() - cpuBefore);
    faults.push_back(static_cast<double>(PageFaults() - faultsBefore));
    wall.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    if (hosts.size() != expectedHosts + 1 || !errorText.empty()) {
      std::fprintf(stderr, "wrong result: %zu hosts, error '%s'\n", hosts.size(),
                   errorText.c_str());
      std::exit(1);
    }
  }
  return {Median(wall), Median(cpu), static_cast<long>(Median(faults))};
}

void Measure(const std::filesystem::path& folder, const char* memory) {
  std::printf("%s:\n", memory);
  for (const std::size_t hostCount : {10000, 100000}) {
    for (const char* lineEnd : {"\n", "\r\n"}) {
      const auto path = folder / "bench.nwd";
      WriteFile(path, hostCount, lineEnd);
      const Figures figures = TimeReading(path, hostCount);
      std::printf("  %7zu hosts, %-5s line ends, %4.1f MB: %7.2f ms (processor %7.2f ms, "
                  "%5ld page faults)\n",
                  hostCount, lineEnd[0] == '\r' ? "CR LF" : "LF",
                  static_cast<double>(std::filesystem::file_size(path)) / 1e6, figures.wallMs,
                  figures.cpuMs, figures.pageFaults);
    }
  }
}

}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("lanterix-networkfile-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directory(folder);
  std::printf("ReadNetworkFile, median of %d reads (goal: under 50 ms at 100,000 hosts)\n",
              kRounds);
  Measure(folder, "Fresh memory for every read (as the first file a program loads)");
  // Large blocks from the heap, and freed ones kept there for the next read.
  ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  Measure(folder, "Memory reused from the read before");
  std::filesystem::remove_all(folder);
  return 0;
}
