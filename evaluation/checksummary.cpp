#include "evaluation/checksummary.h"

#include "evaluation/evaluator.h"

std::string HostName(const TComputer& host) {
  return host.Name.empty() ? host.IPAddress : host.Name + " (" + host.IPAddress + ")";
}

void CountState(CheckSummary& summary, const std::optional<std::string>& state) {
  ++(state == "alive" ? summary.alive : state == "dead" ? summary.dead : summary.unknown);
}

CheckSummary Summarize(const TComputers& hosts, const HostResults& results,
                       const ToolPaths& tools, const std::string& dnsServer) {
  CheckSummary summary;
  for (const HostResult& result : results) {
    CountState(summary, result.state);
    summary.presentWithoutPing += PresentWithoutPing(result);
  }
  // The evaluation reads MAC addresses only after arp, and names only after both tools,
  // and only from a DNS server that answered.
  if (tools.arp.empty()) {
    summary.notes.push_back("MAC addresses and DNS names not read: arp was not found");
  } else if (tools.nslookup.empty()) {
    summary.notes.push_back("DNS names not read: nslookup was not found");
  } else if (dnsServer.empty()) {
    summary.notes.push_back("DNS names not read: no DNS server was named");
  } else if (DnsServerState(hosts, results, dnsServer) != "alive") {
    summary.notes.push_back("DNS names not read: the DNS server " + dnsServer +
                            " did not answer");
  }
  return summary;
}

std::string CountsText(const CheckSummary& summary) {
  std::string text;
  auto add = [&](int count, const char* state) {
    if (count == 0) return;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + state;
  };
  add(summary.alive, "alive");
  add(summary.dead, "dead");
  add(summary.unknown, "unknown");
  if (text.empty()) return "no hosts";
  if (summary.presentWithoutPing > 0)
    text += "; " + std::to_string(summary.presentWithoutPing) + " present without answering ping";
  return text;
}

std::vector<StateChange> StateChanges(const HostResults& before, const HostResults& after) {
  std::vector<StateChange> changes;
  for (std::size_t n = 0; n < before.size() && n < after.size(); ++n) {
    const std::string was = before[n].state.value_or("unknown");
    const std::string is = after[n].state.value_or("unknown");
    const bool wasPresent = IsPresent(before[n]);
    const bool isPresent = IsPresent(after[n]);
    if (was != is || wasPresent != isPresent) changes.push_back({n, was, is, wasPresent, isPresent});
  }
  return changes;
}

std::string StateWithPresence(const std::string& state, bool present) {
  return present && state != "alive" ? state + " (present)" : state;
}

std::string ComingsAndGoings(const TComputers& hosts, const std::vector<StateChange>& changes) {
  std::string came;
  std::string went;
  auto add = [&](std::string& list, std::size_t host) {
    if (!list.empty()) list += ", ";
    list += HostName(hosts[host]);
  };
  for (const StateChange& change : changes) {
    if (change.host >= hosts.size() || change.wasPresent == change.isPresent) continue;
    add(change.isPresent ? came : went, change.host);
  }
  std::string text;
  if (!came.empty()) text += "Came: " + came + ".";
  if (!went.empty()) text += std::string(text.empty() ? "" : " ") + "Went: " + went + ".";
  return text;
}
