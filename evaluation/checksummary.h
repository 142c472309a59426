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
  /// Of the dead and unknown, those that answered on the local link: present all the same.
  int presentWithoutPing = 0;
  /// "DNS names not read: the DNS server 10.81.0.9 did not answer", ...
  std::vector<std::string> notes;
};

/// Counts one more host in state (no state, or another word, counts as unknown).
void CountState(CheckSummary& summary, const std::optional<std::string>& state);

CheckSummary Summarize(const TComputers& hosts, const HostResults& results,
                       const ToolPaths& tools, const std::string& dnsServer);

/// "3 alive, 2 dead, 1 unknown" (states with no host left out; "no hosts" for none), and
/// "; 1 present without answering ping" where such hosts are.
std::string CountsText(const CheckSummary& summary);

/// A host whose state or presence changed between two checks of one file.
struct StateChange {
  std::size_t host;  ///< index into the host list
  std::string before;
  std::string after;
  bool wasPresent = false;
  bool isPresent = false;
};

/// The hosts whose state or presence differs between two checks of the same host list.
std::vector<StateChange> StateChanges(const HostResults& before, const HostResults& after);

/// A state as a change shows it: " (present)" follows it when the host answered on the
/// local link but not to ping ("dead (present)").
std::string StateWithPresence(const std::string& state, bool present);

/// A host as the notices name it: "pc (10.0.0.2)", or the address alone without a name.
std::string HostName(const TComputer& host);

/// A short text naming the hosts that came (now present) and went (no longer present),
/// e.g. "Came: pc-office (192.168.1.20). Went: router (192.168.1.1)."; empty when none did.
std::string ComingsAndGoings(const TComputers& hosts, const std::vector<StateChange>& changes);
