#include "evaluation/evaluator.h"
#include "model/ipaddress.h"
#include "model/text.h"
#include "transcript/commandend.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The transcript is walked with one line index j through three phases, in the order in
// which the commands ran: the ping runs (states), the arp run (MAC addresses) and the
// nslookup runs (DNS names). Every scan tests its bound (its run's end, the transcript's
// last line) before it reads a line.
//
// Each command ran in its own interpreter, and the sequencer records the line where each
// command's output ended: the prompt that followed it, or the note of a command it had to
// stop. The searches for a host's "Pinging" line, for the arp run and its "Interface"
// line, and for a host's "nslookup.exe" line stay inside the run that belongs to them,
// and the arp table and a host's answer are read within their own runs, so a run that
// lacks its marker or its answer (a ping that could not use the address, a command ended
// early, an empty name) cannot make a host take its neighbour's result. In a transcript
// where every run holds its marker and ends with a prompt, the bounds are never reached.

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool Contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}


class Evaluation {
public:
  Evaluation(const Transcript& transcript, const std::vector<std::size_t>& runEnds,
             const TComputers& hosts, const std::string& cwd)
      : transcript_(transcript), hosts_(hosts), cwd_(cwd), count_(transcript.Count()),
        hostCount_(hosts.size()), results_(hosts.size()), runEnds_(runEnds) {
    std::sort(runEnds_.begin(), runEnds_.end());
  }

  HostResults Run(const ToolPaths& tools, const std::string& dnsServer) {
    HostStates();
    if (tools.arp.empty()) {
      return std::move(results_);
    }
    MacAddresses();
    if (!tools.nslookup.empty() && DnsServerState(hosts_, results_, dnsServer) == "alive") {
      DnsNames();
    }
    return std::move(results_);
  }

private:
  // ---- lines and runs ----------------------------------------------------------------

  /// Line(k), or an empty line past the end.
  std::string_view Line(std::size_t k) const {
    return k < count_ ? transcript_.Line(k) : std::string_view();
  }

  /// The first run end after line `after` (kNone: before the first line), or the last
  /// line when no run end follows: a transcript that shows no prompts is walked to its end.
  std::size_t NextRunEnd(std::size_t after) const {
    const auto it = after == kNone ? runEnds_.begin()
                                   : std::upper_bound(runEnds_.begin(), runEnds_.end(), after);
    return it != runEnds_.end() ? *it : LastLine();
  }

  std::size_t LastLine() const { return count_ == 0 ? 0 : count_ - 1; }

  /// A run's search starts no earlier than the run itself: what a run holds beyond what
  /// was read of it (a second answer, say) is no result of the next host.
  void EnterRun() {
    if (runEnd_ != kNone) j_ = std::max(j_, runEnd_ + 1);
  }

  bool IsRunEnd(std::size_t k) const {
    return std::binary_search(runEnds_.begin(), runEnds_.end(), k);
  }

  /// Starting at j, finds a line containing word at or before bound; j is left on it.
  /// Returns false (j past bound) when there is none.
  bool FindFrom(std::size_t& j, std::size_t bound, std::string_view word) const {
    for (; j <= bound && j < count_; ++j) {
      if (Contains(Line(j), word)) {
        return true;
      }
    }
    return false;
  }

  /// The result of host number `host` (from 1).
  HostResult& Host(std::size_t host) { return results_[host - 1]; }

  // ---- phase 1: states ---------------------------------------------------------------

  void HostStates() {
    std::size_t i = 0;
    while (i < hostCount_ && count_ > 0 && j_ < count_ - 1) {
      ++i;
      const std::size_t runEnd = NextRunEnd(runEnd_);
      EnterRun();
      Host(i).state = PingState(i, runEnd);
      runEnd_ = runEnd;
    }
    // Hosts whose runs the transcript does not hold.
    for (++i; i <= hostCount_; ++i) {
      Host(i).state = "unknown";
    }
  }

  /// The state of host number i from the ping run that ends at line runEnd; "unknown"
  /// when the run holds no "Pinging" line or ends before four answer lines. The host's
  /// replies are read from the run beside it.
  std::string PingState(std::size_t i, std::size_t runEnd) {
    if (!FindFrom(j_, runEnd, "Pinging")) {
      j_ = runEnd + 1;
      return "unknown";
    }
    Host(i).replies = RepliesInRun(j_ + 1, runEnd);
    j_ += 2;  // past the "Pinging" line and the line after it
    int examined = 0;
    int withTTL = 0;
    int withoutTTL = 0;
    int timeouts = 0;
    for (; examined < 4 && j_ <= runEnd && j_ < count_; ++j_) {
      const std::string_view line = Line(j_);
      if (line.empty()) {
        continue;
      }
      ++examined;
      if (Contains(line, "Timeout")) {
        ++timeouts;
      } else if (Contains(line, "Reply")) {
        ++(Contains(line, "TTL=") ? withTTL : withoutTTL);
      }
    }
    if (examined < 4) {
      j_ = runEnd + 1;
      return "unknown";
    }
    ++j_;  // one more line skipped
    if (withTTL > 0) {
      return "alive";
    }
    if (withoutTTL == 4) {
      return "dead";
    }
    if (timeouts == 4) {
      return "unknown";
    }
    return "dead";
  }

  /// The requests and replies of a ping run, from line `from` up to its statistics or
  /// its end: every request line, however the state reading above skips and counts them.
  PingReplies RepliesInRun(std::size_t from, std::size_t runEnd) const {
    PingReplies replies;
    for (std::size_t k = from; k <= runEnd && k < count_; ++k) {
      const std::string_view line = Line(k);
      if (line.starts_with("Ping statistics")) break;
      ReadRequestLine(line, replies);
    }
    return replies;
  }

  // ---- phase 2: MAC addresses --------------------------------------------------------

  void MacAddresses() {
    const std::size_t runEnd = NextRunEnd(runEnd_);
    ++j_;
    EnterRun();
    if (!FindFrom(j_, runEnd, "arp.exe")) {
      LeaveRun(runEnd);
      return;
    }
    j_ += 2;  // one line skipped
    if (!FindFrom(j_, runEnd, "Interface")) {
      LeaveRun(runEnd);
      return;
    }
    ++j_;

    // Address -> hosts that have it, in host order; a later table line overwrites an
    // earlier one, and hosts sharing an address all get the entry. arp prints addresses
    // in the dotted decimal form the tools were given, whatever form the file holds.
    std::vector<std::string> addresses;
    addresses.reserve(hostCount_);
    for (const TComputer& host : hosts_) {
      addresses.push_back(DottedDecimal(host.IPAddress).value_or(host.IPAddress));
    }
    std::unordered_map<std::string_view, std::vector<std::size_t>> hostsByAddress;
    hostsByAddress.reserve(hostCount_);
    for (std::size_t n = 0; n < hostCount_; ++n) {
      hostsByAddress[addresses[n]].push_back(n + 1);
    }
    // The table ends at the prompt that follows it, or where the run was stopped; a run
    // cut off right after its "Interface" line has no table at all.
    for (; j_ <= runEnd && j_ < count_ && !Contains(Line(j_), cwd_) && !IsRunEnd(j_); ++j_) {
      const std::string_view line = Line(j_);
      if (const auto it = hostsByAddress.find(Trim(Columns(line, 3, 17)));
          it != hostsByAddress.end()) {
        const std::string mac(Trim(Columns(line, 25, 41)));
        for (const std::size_t host : it->second) {
          Host(host).macAddress = mac;
        }
      }
    }
    LeaveRun(runEnd);
  }

  /// Gives up on the current run: the next search starts after its end.
  void LeaveRun(std::size_t runEnd) {
    j_ = runEnd;
    runEnd_ = runEnd;
  }

  // ---- phase 3: DNS names ------------------------------------------------------------

  void DnsNames() {
    for (std::size_t host = 1; host <= hostCount_ && j_ + 1 < count_; ++host) {
      const std::size_t runEnd = NextRunEnd(runEnd_);
      ++j_;
      EnterRun();
      // A lookup whose output is not there leaves the host's DNS name as it is.
      if (FindFrom(j_, runEnd, "nslookup.exe")) {
        ++j_;
        Host(host).dnsName = NameInRun(runEnd);
      }
      LeaveRun(runEnd);
    }
  }

  /// The name of the run's answer: the first line from j to runEnd that begins with
  /// "Name:" (the server's own name, on the "Server:" line, never is one); "-unknown-"
  /// when the run holds none.
  std::string NameInRun(std::size_t runEnd) {
    for (; j_ <= runEnd && j_ < count_; ++j_) {
      const std::string_view line = Line(j_);
      if (line.starts_with(kNamePrefix)) return NameFrom(line);
    }
    return std::string(kNoDnsName);
  }

  /// The answer line without its "Name:" and without any blank; tabs stay. An answer
  /// that names the root leaves nothing: the host has no name.
  static std::string NameFrom(std::string_view line) {
    std::string name(line.substr(kNamePrefix.size()));
    std::erase(name, ' ');
    return name;
  }

  static constexpr std::string_view kNamePrefix = "Name:";

  const Transcript& transcript_;
  const TComputers& hosts_;
  const std::string& cwd_;
  const std::size_t count_;
  const std::size_t hostCount_;
  HostResults results_;
  std::vector<std::size_t> runEnds_;  // lines that end a run, ascending
  std::size_t j_ = 0;                 // the one line index of all three phases
  std::size_t runEnd_ = kNone;        // end of the run the last host used
};

}  // namespace

HostResults EvaluateResults(const Transcript& transcript, const std::vector<std::size_t>& runEnds,
                            const TComputers& hosts, const ToolPaths& tools,
                            const std::string& dnsServer, const std::string& cwd) {
  return Evaluation(transcript, runEnds, hosts, cwd).Run(tools, dnsServer);
}

std::optional<std::size_t> DnsServerHost(const TComputers& hosts, const std::string& dnsServer) {
  for (std::size_t n = hosts.size(); n-- > 0;) {
    if (hosts[n].IPAddress == dnsServer) return n;
  }
  return std::nullopt;
}

std::string DnsServerState(const TComputers& hosts, const HostResults& results,
                           const std::string& dnsServer) {
  // The last host with the server's address decides, as the states are read in host order.
  std::string state = "unknown";
  for (std::size_t n = 0; n < hosts.size() && n < results.size(); ++n) {
    if (hosts[n].IPAddress == dnsServer && results[n].state) state = *results[n].state;
  }
  return state;
}

std::vector<std::size_t> FindRunEnds(const Transcript& transcript, const std::string& cwd) {
  const std::string prompt = cwd + ">";
  std::vector<std::size_t> ends;
  for (std::size_t k = 0; k < transcript.Count(); ++k) {
    const std::string_view line = transcript.Line(k);
    if (line.ends_with(prompt) || line.starts_with(kStoppedNote)) ends.push_back(k);
  }
  return ends;
}

void WriteResults(const HostResults& results, IGrid& grid) {
  const std::size_t rows = std::min(results.size(), static_cast<std::size_t>(kGridHostRows));
  for (std::size_t n = 0; n < rows; ++n) {
    const int row = static_cast<int>(n) + 1;
    const HostResult& result = results[n];
    if (result.state) grid.SetCell(ColState, row, *result.state);
    if (result.macAddress) grid.SetCell(ColMACAddress, row, *result.macAddress);
    if (result.dnsName) grid.SetCell(ColDNSName, row, *result.dnsName);
  }
}
