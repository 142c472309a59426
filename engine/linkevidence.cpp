#include "engine/linkevidence.h"

#include "model/ipaddress.h"

#include <algorithm>
#include <map>
#include <utility>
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

std::vector<std::uint32_t> AnsweredBetween(
    const std::optional<std::vector<NeighbourEntry>>& before,
    const std::vector<NeighbourEntry>& after, std::chrono::milliseconds elapsed) {
  // Without the first reading: as if confirmed when the check began, so that only a
  // confirmation after that counts.
  const NeighbourEntry unread{0, true, std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
  std::map<std::pair<std::uint32_t, std::uint32_t>, NeighbourEntry> earlier;
  if (before) {
    for (const NeighbourEntry& entry : *before)
      earlier[{entry.interfaceIndex, entry.address}] = entry;
  }
  std::vector<std::uint32_t> answered;
  for (const NeighbourEntry& entry : after) {
    const auto it = earlier.find({entry.interfaceIndex, entry.address});
    const NeighbourEntry* then = !before ? &unread : it != earlier.end() ? &it->second : nullptr;
    if (ConfirmedSince(then, entry, elapsed)) answered.push_back(entry.address);
  }
  return answered;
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
  const auto after = ReadNeighbourTable().value_or(std::vector<NeighbourEntry>{});
  for (const std::uint32_t address : AnsweredBetween(tableBefore_, after, elapsed))
    answered.insert(address);
  std::vector<bool> evidence;
  evidence.reserve(targets_.size());
  for (const auto& target : targets_) evidence.push_back(target && answered.count(*target) > 0);
  return evidence;
}
