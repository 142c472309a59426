// Times the reading of the installed IEEE registry lists (Debian's ieee-data) and the
// lookup of a MAC address's maker in them. Prints the figures; the goals are a first
// load well under 100 ms and lookups in microseconds. Loads also show the processor time
// they took, which shifts less than the wall time when other programs share the cores.

#include "vendors/vendors.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ProcessorMillisecondsSince(std::clock_t start) {
  return static_cast<double>(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

/// An address as arp prints it, for a card of a maker (group and local bits clear).
std::string RandomCardAddress(std::mt19937_64& random) {
  const std::uint64_t value = random() & 0xfcff'ffff'ffff;
  char text[18];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x",
                static_cast<unsigned>(value >> 40 & 0xff), static_cast<unsigned>(value >> 32 & 0xff),
                static_cast<unsigned>(value >> 24 & 0xff), static_cast<unsigned>(value >> 16 & 0xff),
                static_cast<unsigned>(value >> 8 & 0xff), static_cast<unsigned>(value & 0xff));
  return text;
}

/// Nanoseconds per Describe over the addresses, the fastest of five rounds.
double TimeLookups(const VendorDirectory& directory, const std::vector<std::string>& addresses,
                   std::size_t& checksum) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (const std::string& address : addresses) {
      checksum += directory.Describe(address).value_or("").size();
    }
    best = std::min(best, MillisecondsSince(start) * 1e6 / static_cast<double>(addresses.size()));
  }
  return best;
}

}  // namespace

int main() {
  std::printf("IEEE registry lists (goals: first load well under 100 ms, lookups in microseconds)\n");

  auto start = Clock::now();
  std::clock_t processorStart = std::clock();
  const VendorDirectory& installed = VendorDirectory::Installed();
  std::printf("first VendorDirectory::Installed(): %8.3f ms (processor %.3f ms), %zu blocks\n",
              MillisecondsSince(start), ProcessorMillisecondsSince(processorStart),
              installed.Size());
  if (installed.Size() == 0) {
    std::printf("no lists found: install Debian's ieee-data package\n");
    return 1;
  }

  double bestLoad = 1e300;
  double bestProcessor = 1e300;
  for (int round = 0; round < 5; ++round) {
    start = Clock::now();
    processorStart = std::clock();
    const VendorDirectory again = VendorDirectory::Load(*VendorDirectory::InstalledFolder());
    bestLoad = std::min(bestLoad, MillisecondsSince(start));
    bestProcessor = std::min(bestProcessor, ProcessorMillisecondsSince(processorStart));
  }
  std::printf("VendorDirectory::Load, fastest of 5:  %8.3f ms (processor %.3f ms) from %s\n",
              bestLoad, bestProcessor, VendorDirectory::InstalledFolder()->string().c_str());

  // Random addresses mostly miss every block (the slowest case: three probes); the ones
  // that hit give the figure for a found maker.
  std::mt19937_64 random(12);
  std::vector<std::string> misses;
  std::vector<std::string> hits;
  while (hits.size() < 10000) {
    std::string address = RandomCardAddress(random);
    (installed.Describe(address) ? hits : misses).push_back(std::move(address));
  }
  misses.resize(std::min<std::size_t>(misses.size(), 100000));

  std::size_t checksum = 0;
  const double missNs = TimeLookups(installed, misses, checksum);
  const double hitNs = TimeLookups(installed, hits, checksum);
  std::printf("Describe, unknown block: %8.1f ns per lookup (%zu addresses)\n", missNs,
              misses.size());
  std::printf("Describe, known maker:   %8.1f ns per lookup (%zu addresses; e.g. %s: %s)\n",
              hitNs, hits.size(), hits.front().c_str(),
              installed.Describe(hits.front()).value_or("").c_str());
  std::printf("[checksum %zu]\n", checksum);
  return 0;
}
