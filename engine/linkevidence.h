#pragma once

#include "model/computer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Evidence that a host answered on the local link during a check, beside what ping found:
// a host that drops ping still answers the address resolution (ARP) that the ping's echo
// request sets off. Only fresh evidence counts: an entry the neighbour table kept from
// before the check (a host that left a moment ago) proves nothing. A host behind a router
// is never seen this way; for it, ping alone tells.

/// One IPv4 entry of the operating system's neighbour table.
struct NeighbourEntry {
  std::uint32_t address = 0;  ///< host order
  /// A link-layer address is known and was confirmed at some time (reachable, stale,
  /// delay or probe); not for entries still resolving, failed, or set by hand.
  bool confirmed = false;
  /// The last confirmation lies at least confirmedAgo back, and less than confirmedAgo +
  /// resolution: the table gives ages in whole units of resolution.
  std::chrono::milliseconds confirmedAgo{0};
  std::chrono::milliseconds resolution{1};
  /// The interface the entry belongs to: one address may have an entry on each of
  /// several interfaces on one subnet, each with a state of its own.
  std::uint32_t interfaceIndex = 0;
};

/// Whether the host answered between two readings of the table, elapsed apart (at most):
/// its entry was confirmed again since the first reading, or it had no confirmed entry
/// then and has one now. An entry confirmed once before the first reading, and not
/// since, is no evidence however young it looks.
bool ConfirmedSince(const NeighbourEntry* before, const NeighbourEntry& after,
                    std::chrono::milliseconds elapsed);

/// The addresses that answered between two readings of the table, elapsed apart (at
/// most): each entry of the second reading compared with the first's entry for the same
/// interface and address. Without the first reading (it failed), only an entry confirmed
/// surely after it (less than elapsed back) counts.
std::vector<std::uint32_t> AnsweredBetween(
    const std::optional<std::vector<NeighbourEntry>>& before,
    const std::vector<NeighbourEntry>& after, std::chrono::milliseconds elapsed);

/// Where a check gets its link evidence from.
class ILinkEvidence {
public:
  virtual ~ILinkEvidence() = default;
  /// A check of hosts begins now (ending one in progress).
  virtual void Begin(const TComputers& hosts) = 0;
  /// For each host given to Begin, whether it answered on the local link since then;
  /// stops whatever Begin started. Empty when no check began.
  virtual std::vector<bool> End() = 0;
};

/// The IPv4 address (host order) that ping makes of an address as the description file
/// holds it: the dotted decimal form the plan hands to it (DottedDecimal), or for an
/// address the check did not admit the text itself with leading blanks and tabs dropped
/// (the interpreter drops them), read in the classic forms (ParseClassicAddress). None
/// when ping could not use it.
std::optional<std::uint32_t> PingTarget(const std::string& address);

// ---- the platform's parts (engine/*_linux.cpp, engine/win32/neighbours_win.cpp) --------

/// The forms the platform's classic address parser takes: a.b.c.d, fewer parts (the
/// last fills the bytes left), octal and hexadecimal parts; host order.
std::optional<std::uint32_t> ParseClassicAddress(const std::string& text);

/// The neighbour table now; none when it cannot be read.
std::optional<std::vector<NeighbourEntry>> ReadNeighbourTable();

/// Asks the hosts on a local link for their link-layer addresses itself, again and again
/// while a check's pings run: the kernel asks only once a second and not at all while an
/// entry it learnt earlier still counts as reachable, which proves nothing about now.
class LinkProbe {
public:
  virtual ~LinkProbe() = default;
  /// Stops asking; the addresses (host order) that answered since the probe started.
  virtual std::vector<std::uint32_t> Stop() = 0;
};

/// Starts asking for those of addresses that lie on a local link; none where this
/// program may not send such requests (it needs CAP_NET_RAW on Linux) or where the
/// platform has no such probe.
std::unique_ptr<LinkProbe> StartLinkProbe(const std::vector<std::uint32_t>& addresses);

// ---- the platform's evidence ----------------------------------------------------------

/// The neighbour table read when a check begins and again when its pings have ended,
/// and the answers to the probe.
class SystemLinkEvidence final : public ILinkEvidence {
public:
  ~SystemLinkEvidence() override;
  void Begin(const TComputers& hosts) override;
  std::vector<bool> End() override;

private:
  std::chrono::steady_clock::time_point began_{};
  std::optional<std::vector<NeighbourEntry>> tableBefore_;
  std::vector<std::optional<std::uint32_t>> targets_;  // one per host
  std::unique_ptr<LinkProbe> probe_;
  bool begun_ = false;
};
