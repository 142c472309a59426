// Times EvaluateResults on synthetic checks of 1,000 and 10,000 hosts: a ping run per
// host, one ARP table listing every host, and an nslookup run per host. Prints the
// figures; the goal is under 50 ms at 10,000 hosts, growing linearly.

#include "evaluation/evaluator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kCwd = "/srv/bench";
const std::string kTools = "/usr/libexec/lanterix/";

/// Keeps the cells of the grid's rows; the evaluation writes only those.

std::string Address(std::size_t k) {
  return "10." + std::to_string(k / 62500) + "." + std::to_string(k / 250 % 250) + "." +
         std::to_string(k % 250 + 1);
}

/// What the interpreter prints at the start of a run, up to the echoed command.
std::string RunStart(const std::string& command) {
  return "Lanterix command interpreter 1.0 (Linux)\r\n\r\n" + kCwd + ">" + kTools + command +
         "\r\n";
}

void BuildCheck(std::size_t hostCount, TComputers& hosts, Transcript& transcript) {
  hosts.clear();
  transcript.Clear();
  for (std::size_t k = 0; k < hostCount; ++k) {
    hosts.push_back({Address(k), "", "", "", "", "unknown"});
  }
  for (std::size_t k = 0; k < hostCount; ++k) {
    const std::string& address = hosts[k].IPAddress;
    transcript.Add(RunStart("ping.exe " + address) + "\r\nPinging " + address +
                   " with 32 bytes of data:\r\n");
    const std::string answer = k % 3 == 0 ? "Request timed out.\r\n"
                                          : "Reply from " + address + ": bytes=32 time<1ms TTL=64\r\n";
    for (int n = 0; n < 4; ++n) transcript.Add(answer);
    transcript.Add("\r\nPing statistics for " + address + ":\r\n    Packets: Sent = 4\r\n\r\n" +
                   kCwd + ">");
  }
  std::string arp = RunStart("arp.exe -a ") + "\r\nInterface: 10.255.0.1 --- 0x2\r\n" +
                    "  Internet Address      Physical Address      Type\r\n";
  for (std::size_t k = 0; k < hostCount; ++k) {
    std::string line = "  " + hosts[k].IPAddress;
    line.resize(24, ' ');
    char mac[32];
    std::snprintf(mac, sizeof mac, "02-00-00-%02zx-%02zx-%02zx", k >> 16 & 0xff, k >> 8 & 0xff,
                  k & 0xff);
    arp += line + mac + "     dynamic   \r\n";
  }
  transcript.Add(arp + "\r\n" + kCwd + ">");
  for (std::size_t k = 0; k < hostCount; ++k) {
    transcript.Add(RunStart("nslookup.exe " + hosts[k].IPAddress));
    transcript.Add("Server:  UnKnown\r\nAddress:  10.0.0.1\r\n\r\nName:    host" +
                   std::to_string(k) + ".lab\r\nAddress:  " + hosts[k].IPAddress + "\r\n\r\n" +
                   kCwd + ">");
  }
}

/// The fastest of several evaluations, in milliseconds; results keeps the last one's.
double TimeEvaluation(const TComputers& hosts, const Transcript& transcript, HostResults& results) {
  // The sequencer records where each run ends while the check runs.
  const std::vector<std::size_t> runEnds = FindRunEnds(transcript, kCwd);
  const ToolPaths tools{kTools + "ping.exe", kTools + "arp.exe", kTools + "nslookup.exe"};
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    results = EvaluateResults(transcript, runEnds, hosts, tools, hosts[1].IPAddress,
                              kCwd);  // an answering host
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
  }
  return best;
}

}  // namespace

int main() {
  std::printf("EvaluateResults, fastest of 7 runs (goal: under 50 ms at 10,000 hosts)\n");
  double previous = 0;
  for (const std::size_t hostCount : {std::size_t{1000}, std::size_t{10000}}) {
    TComputers hosts;
    Transcript transcript;
    BuildCheck(hostCount, hosts, transcript);
    HostResults results;
    const double ms = TimeEvaluation(hosts, transcript, results);
    std::printf("%6zu hosts, %7zu transcript lines: %8.3f ms", hostCount, transcript.Count(), ms);
    if (previous > 0) std::printf("  (x%.1f for x10 hosts)", ms / previous);
    // Row 2 shows that all three phases found their lines.
    std::printf("  [host 2: %s %s %s]\n", results[1].state.value_or("-").c_str(),
                results[1].macAddress.value_or("-").c_str(), results[1].dnsName.value_or("-").c_str());
    previous = ms;
  }
  return 0;
}
