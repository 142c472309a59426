// The evaluator on random and mutated real transcripts. Input: one control byte, then the
// transcript text. The host list comes from the text itself (the address after every
// "Pinging "), plus a few extra hosts the control byte asks for, so real transcripts
// are evaluated against the hosts they were made for.
// Properties: it ends and throws nothing; it writes only the MAC address, DNS name and
// State columns of rows 1 to 15 that belong to a host; a State is alive, dead or unknown.

#include "check.h"
#include "evaluation/evaluator.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <utility>

namespace {

/// A grid that stops the fuzzer on any write the evaluator must never make.
class StrictGrid : public IGrid {
public:
  explicit StrictGrid(std::size_t hosts) : hosts_(hosts) {}

  std::string Cell(int column, int row) const override {
    FUZZ_REQUIRE(column >= 0 && column < kGridColumns && row >= 0 && row <= kGridHostRows);
    const auto it = cells_.find({column, row});
    return it != cells_.end() ? it->second : std::string();
  }

  void SetCell(int column, int row, const std::string& text) override {
    FUZZ_REQUIRE(column >= 0 && column < kGridColumns);
    FUZZ_REQUIRE(row >= 1 && row <= kGridHostRows);
    FUZZ_REQUIRE(static_cast<std::size_t>(row) <= hosts_);
    FUZZ_REQUIRE(column == ColMACAddress || column == ColDNSName || column == ColState);
    if (column == ColState) {
      FUZZ_REQUIRE(text == "alive" || text == "dead" || text == "unknown");
    }
    cells_[{column, row}] = text;
  }

private:
  std::size_t hosts_;
  std::map<std::pair<int, int>, std::string> cells_;
};

constexpr std::size_t kMaxPingedHosts = 20;
const char* const kExtraAddresses[] = {"192.168.1.1", "192.168.1.20", "10.0.0.1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t control = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  TComputers hosts;
  for (std::size_t at = text.find("Pinging "); at != std::string::npos && hosts.size() < kMaxPingedHosts;
       at = text.find("Pinging ", at + 1)) {
    const std::size_t start = at + 8;
    const std::size_t end = text.find_first_of(" \r\n", start);
    hosts.emplace_back().IPAddress = text.substr(start, end == std::string::npos ? end : end - start);
  }
  const std::size_t extraCounts[] = {0, 1, 3, 17};
  for (std::size_t k = 0; k < extraCounts[control >> 6]; ++k) {
    hosts.emplace_back().IPAddress = kExtraAddresses[k % 3];
  }
  for (TComputer& host : hosts) {
    host.State = "unknown";
  }

  const std::string arpPath = control & 1 ? "C:\\Windows\\System32\\arp.exe" : "";
  const std::string nslookupPath = control & 2 ? "C:\\Windows\\System32\\nslookup.exe" : "";

  std::string cwd;
  switch ((control >> 2) & 3) {
    case 0: {  // the prompt on the transcript's last line
      const std::size_t lineStart = text.find_last_of('\n');
      const std::string last = text.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
      cwd = last.substr(0, last.rfind('>'));
      break;
    }
    case 1: cwd = "C:\\work"; break;
    case 2: cwd = "/tmp/lanterix"; break;
    default: break;  // empty: every line holds it
  }

  std::string dnsServer;
  switch ((control >> 4) & 3) {
    case 0: dnsServer = hosts.empty() ? "" : hosts.front().IPAddress; break;
    case 1: dnsServer = hosts.empty() ? "" : hosts.back().IPAddress; break;
    case 2: dnsServer = "192.168.1.1"; break;
    default: break;
  }

  Transcript transcript;
  transcript.Add(text);
  StrictGrid grid(hosts.size());
  try {
    const ToolPaths tools{"C:\\Windows\\System32\\ping.exe", arpPath, nslookupPath};
    const HostResults results =
        EvaluateResults(transcript, FindRunEnds(transcript, cwd), hosts, tools, dnsServer, cwd);
    if (results.size() != hosts.size()) std::abort();
    WriteResults(results, grid);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "EvaluateResults threw: %s\n", error.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "EvaluateResults threw something\n");
    std::abort();
  }
  return 0;
}
