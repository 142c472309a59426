#pragma once

#include "evaluation/pingreplies.h"
#include "history/changekind.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using HistoryTime = std::chrono::system_clock::time_point;

/// One row of the description file as a check found it. Rows with the same address are
/// one host.
struct HostObservation {
  std::string address;
  std::string name;   ///< the name in the description file
  std::string state;  ///< "alive", "dead" or "unknown"
  bool present = false;    ///< the host showed itself in this check (history follows this)
  std::string macAddress;  ///< empty when this check read none
  std::string dnsName;     ///< empty when this check read none
  /// Its ping run's requests and replies; none when the check holds no ping run of it.
  std::optional<PingReplies> replies{};
};

/// One finished check of a network. The network is the absolute path of its description
/// file (NetworkOfFile).
struct CheckRecord {
  std::string network;
  HistoryTime started;
  HistoryTime ended;
  std::vector<HostObservation> hosts;
};

/// A change the history announces (IsAnnounced: a host came or went, by the rule of
/// HistoryStore::Record).
struct HostChange {
  std::string address;
  std::string name;
  ChangeKind kind = ChangeKind::Came;
  HistoryTime at;     ///< start of the check that announced it
  /// Start of the first check of the absence it begins or ends; of an unsteady or
  /// steady one, of the first check of the losses it begins or ends.
  HistoryTime since;
  std::optional<HistoryTime> lastSeen;  ///< the last check before at that found it present
  std::string macAddress;  ///< last known
  std::string dnsName;     ///< last known
  /// Moved: the address the file lists the host at (address: where its card is now).
  std::string listedAddress{};
  /// New: the card's maker, where the program that announces it knows it.
  std::string maker{};
};

/// What the history remembers of a device on the local link that the file does not name.
struct StrangerMemory {
  std::string macAddress;              ///< lower-case colon form
  std::vector<std::string> addresses;  ///< every address it was seen at, latest first
  HistoryTime firstSeen;
  HistoryTime lastSeen;
  std::string dnsName;  ///< empty when none is known
  bool acknowledged = false;
  std::string note;  ///< given when it was acknowledged
};

/// What the history remembers of one host of a network.
struct HostMemory {
  std::string address;
  std::string name;
  HistoryTime firstSeen;    ///< its first check
  HistoryTime lastChecked;  ///< its latest check
  std::optional<HistoryTime> lastPresent;  ///< none: never present
  std::string macAddress;  ///< last read; empty when never
  std::optional<HistoryTime> macSeen;  ///< when macAddress was last read
  std::string dnsName;     ///< last read; empty when never
  std::string state;       ///< in its latest check
  HistoryTime stateSince;
  bool present = false;  ///< came (or was present in its first check) and has not gone since
  int missedChecks = 0;  ///< checks in a row it was not present in, up to its latest
  std::optional<HistoryTime> absentSince;  ///< first of those checks; none when present
  /// Checks in a row, up to its latest, in which it answered but lost at least the
  /// threshold (HistoryOptions::unsteadyLoss) of its requests.
  int lossyChecks = 0;
  std::optional<HistoryTime> lossySince{};  ///< first of those checks; none when none
  bool unsteady = false;  ///< became unsteady and has not been steady since
};

/// Which entries of the change log to read.
enum class ChangeSelection {
  StateOrPresence = 1,  ///< those whose check found another state or presence
  Announced = 2,        ///< those of announced kinds
  All = 3,
};

/// An entry of a network's change log: what one check found changed of a host. Its kind
/// says what it is (a change of state or presence, or an announced one such as a coming or
/// going); the states and presence are those of the check before and of this one, so an
/// announced entry may show none changing (a host goes at its third missed check).
struct LoggedChange {
  HistoryTime at;
  std::string address;
  std::string name;
  ChangeKind kind = ChangeKind::Changed;
  std::string fromState;
  std::string toState;
  bool wasPresent = false;
  bool isPresent = false;
  /// The last check before this one that found the host present; none when none did (or
  /// the entry is older than the history's keeping it).
  std::optional<HistoryTime> lastSeen;
  std::string macAddress;  ///< as known then
  std::string dnsName;     ///< as known then
};

/// A host's replies as the history keeps them: one check's (begin == end, its start), or
/// an hour's checks (from the hour's start to the next). Times in microseconds; none where
/// no reply came back.
struct KeptReplies {
  HistoryTime begin;
  HistoryTime end;
  int checks = 1;
  int sent = 0;
  int received = 0;
  std::optional<std::int32_t> medianUs{};  ///< of one check; of an hour, its checks' median
  std::optional<std::int32_t> minimumUs{};
  std::optional<std::int32_t> maximumUs{};

  /// Lost / sent; 0 when nothing was sent.
  double LossRatio() const { return sent > 0 ? double(sent - received) / sent : 0.0; }
  bool operator==(const KeptReplies&) const = default;
};

/// A stretch of time [begin, end).
struct TimeStretch {
  HistoryTime begin;
  HistoryTime end;

  bool operator==(const TimeStretch&) const = default;
};

/// A stretch of time over which a network was checked without a gap longer than
/// HistoryOptions::longestCheckGap.
struct CheckedSpan {
  HistoryTime started;  ///< start of its first check
  HistoryTime ended;    ///< end of its last check
  int checks = 0;
};

/// One recorded check; these are kept for HistoryOptions::checksKept only.
struct RecordedCheck {
  HistoryTime started;
  HistoryTime ended;
  int alive = 0;
  int dead = 0;
  int unknown = 0;
};

struct HistoryOptions {
  /// The recorded network's changes, spans and hosts older than this are removed; each
  /// network is pruned by the retention of the program recording it.
  std::chrono::days retention{400};
  std::chrono::days checksKept{7};   ///< single checks older than this live on in spans only
  /// The longest time between one check's end and the next one's start that still counts
  /// as checked.
  std::chrono::minutes longestCheckGap{10};
  /// How long a write waits for another program writing the same file.
  std::chrono::milliseconds busyTimeout{10000};
  /// The share of lost requests (0 to 1) at or above which a check of a host that answers
  /// counts toward its being unsteady.
  double unsteadyLoss = kDefaultUnsteadyLoss;
};
