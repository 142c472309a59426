#include "engine/linkevidence.h"

#include "model/ipaddress.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

bool ConfirmedSince(const NeighbourEntry* before, const NeighbourEntry& after,
                    std::chrono::milliseconds elapsed) {
  if (!after.confirmed) return false;
  // Only an answer confirms an entry that was resolving, failed or missing.
  if (before == nullptr || !before->confirmed) return true;
  // Counted back from the first reading, the new confirmation lies surely later than the
  // old one: its earliest possible time is not before the old one's latest.
  return after.confirmedAgo + after.resolution - before->confirmedAgo <= elapsed;
}

std::optional<std::uint32_t> PingTarget(const std::string& address) {
  constexpr std::string_view kBlanks = " \t";
  // What the plan hands to ping.
  const std::string given = DottedDecimal(address).value_or(address);
  const std::size_t start = given.find_first_not_of(kBlanks);
  if (start == std::string::npos) return std::nullopt;
  const std::string text = given.substr(start);
  // A blank inside reaches ping quoted, in one argument that it refuses.
  if (text.find_first_of(kBlanks) != std::string::npos) return std::nullopt;
  return ParseClassicAddress(text);
}

SystemLinkEvidence::~SystemLinkEvidence() {
  if (probe_) probe_->Stop();
}

void SystemLinkEvidence::Begin(const TComputers& hosts) {
  End();
  targets_.clear();
  std::vector<std::uint32_t> addresses;
  for (const TComputer& host : hosts) {
    targets_.push_back(PingTarget(host.IPAddress));
    if (targets_.back()) addresses.push_back(*targets_.back());
  }
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  tableBefore_ = ReadNeighbourTable();
  // After the reading: the time between the readings is rather taken too short than long.
  began_ = std::chrono::steady_clock::now();
  begun_ = true;
  probe_ = StartLinkProbe(addresses);
}

std::vector<bool> SystemLinkEvidence::End() {
  if (!begun_) return {};
  begun_ = false;
  std::unordered_set<std::uint32_t> answered;
  if (probe_) {
    for (const std::uint32_t address : probe_->Stop()) answered.insert(address);
    probe_.reset();
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began_);
  // Without the first reading, an entry young enough to be surely from this check counts.
  const NeighbourEntry unread{0, true, elapsed, std::chrono::milliseconds(0)};
  std::unordered_map<std::uint32_t, NeighbourEntry> before;
  if (tableBefore_) {
    for (const NeighbourEntry& entry : *tableBefore_) before[entry.address] = entry;
  }
  for (const NeighbourEntry& entry : ReadNeighbourTable().value_or(std::vector<NeighbourEntry>{})) {
    const auto it = before.find(entry.address);
    const NeighbourEntry* earlier =
        !tableBefore_ ? &unread : it != before.end() ? &it->second : nullptr;
    if (ConfirmedSince(earlier, entry, elapsed)) answered.insert(entry.address);
  }
  std::vector<bool> evidence;
  evidence.reserve(targets_.size());
  for (const auto& target : targets_) evidence.push_back(target && answered.count(*target) > 0);
  return evidence;
}
