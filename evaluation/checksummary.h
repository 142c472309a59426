#pragma once

#include "evaluation/hostresult.h"
#include "model/computer.h"
#include "transcript/plannedcommand.h"

#include <string>
#include <vector>

/// What a finished check comes to in a few words: how many hosts are in each state, and
/// why a column was not filled where the check could not fill it.
struct CheckSummary {
  int alive = 0;
  int dead = 0;
  int unknown = 0;
  /// "DNS names not read: the DNS server 10.81.0.9 did not answer", ...
  std::vector<std::string> notes;
};

/// Counts one more host in state (no state, or another word, counts as unknown).
void CountState(CheckSummary& summary, const std::optional<std::string>& state);

CheckSummary Summarize(const TComputers& hosts, const HostResults& results,
                       const ToolPaths& tools, const std::string& dnsServer);

/// "3 alive, 2 dead, 1 unknown" (states with no host left out; "no hosts" for none).
std::string CountsText(const CheckSummary& summary);

/// A host whose state changed between two checks of one file.
struct StateChange {
  std::size_t host;  ///< index into the host list
  std::string before;
  std::string after;
};

/// The hosts whose state differs between two checks of the same host list.
std::vector<StateChange> StateChanges(const HostResults& before, const HostResults& after);

/// A short text naming the hosts that came (now alive) and went (no longer alive), e.g.
/// "Came: pc-office (192.168.1.20). Went: router (192.168.1.1)."; empty when none did.
std::string ComingsAndGoings(const TComputers& hosts, const std::vector<StateChange>& changes);
