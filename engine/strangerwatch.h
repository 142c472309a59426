#pragma once

// The watch for strangers as the window and lanterix-check run it: what a check's neighbour
// table and the listener between checks saw, recorded in the history as new devices and
// moved hosts. It sends nothing. Linux only, as strangers/ is.

#include "history/historyrecords.h"
#include "history/historystore.h"
#include "model/computer.h"
#include "strangers/reversename_linux.h"
#include "strangers/sighting.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Who made a network card, from its MAC address; none when unknown.
using CardMaker = std::function<std::optional<std::string>(const std::string& mac)>;

/// Where the watch's sightings come from: the system's neighbour table and packet sockets
/// (SystemSightings), unless a test gives its own.
struct SightingSources {
  /// The neighbour table's entries confirmed within a time; none when it cannot be read.
  std::function<std::optional<std::vector<Sighting>>(std::chrono::milliseconds within)> neighbours;
  /// Starts listening and returns what takes the devices heard since its last call; none
  /// (why says so) where this program may not listen.
  std::function<std::function<std::vector<Sighting>()>(std::string& why)> listen;
};

/// ReadNeighbourSightings and a LinkListener.
SightingSources SystemSightings();

/// The sightings of one watch: the neighbour table read when a check ends and, when asked
/// to listen, what the listener hears, taken every second so that a device that speaks
/// between the checks is known within seconds (heard()).
class StrangerWatch final : public QObject {
  Q_OBJECT

public:
  /// listen: also listen between the checks (where this program may: WhyNotListening).
  explicit StrangerWatch(bool listen, SightingSources sources = SystemSightings(),
                         QObject* parent = nullptr);
  ~StrangerWatch() override;

  /// Why it does not listen although asked to ("cannot listen on the local links (...): it
  /// needs the right to capture packets, CAP_NET_RAW"); empty when it listens or was not
  /// asked to.
  const std::string& WhyNotListening() const { return whyNotListening_; }
  bool Listening() const { return static_cast<bool>(take_); }

  /// What was seen: the neighbour table's entries confirmed within `within` (a check's
  /// length; nothing for 0), and what the listener heard since the last call, tidied.
  std::vector<Sighting> Take(std::chrono::milliseconds within);

signals:
  /// The listener heard a device since the last Take (looked at every second).
  void heard();

private:
  void Listen();

  SightingSources sources_;
  std::function<std::vector<Sighting>()> take_;
  std::string whyNotListening_;
  std::vector<Sighting> heard_;  ///< by the listener, not yet taken
  QTimer listening_;
};

/// Asks a DNS server for the names of addresses (AskReverseNames, or a test's stand-in).
using StrangerNamer =
    std::function<std::vector<ReverseName>(const std::vector<std::string>& addresses)>;

/// A stranger without a name is asked again this long after it was asked last.
inline constexpr std::chrono::hours kAskNameAgainAfter{24};

/// Records what the watch saw at `at` in the history's network (HistoryStore::
/// RecordSightings: hosts are the file's, whose addresses pass as ping reaches them) and
/// returns the devices announced new, each with its card's maker where makerOf knows it,
/// and the hosts that moved. nameOf, where given, is asked first for the names of the
/// strangers the history says to ask for (HistoryStore::StrangersToName); the names go
/// with the changes and are kept (HistoryStore::NameStranger). letters: the messages
/// about the changes for the outbox, which name the makers and names too. Throws
/// HistoryError as the store does.
std::vector<HostChange> RecordStrangerSightings(HistoryStore& store, const std::string& network,
                                                const std::vector<Sighting>& sightings,
                                                const TComputers& hosts, HistoryTime at,
                                                const StrangerRules& rules,
                                                const CardMaker& makerOf,
                                                const OutboxLetters& letters = {},
                                                const StrangerNamer& nameOf = {});

/// The addresses RecordStrangerSightings would ask a namer about for these sightings at
/// `at` (HistoryStore::StrangersToName), so that they can be asked elsewhere first (the
/// window asks away from its own thread). Throws HistoryError as the store does.
std::vector<std::string> StrangerAddressesToName(const HistoryStore& store,
                                                 const std::string& network,
                                                 const std::vector<Sighting>& sightings,
                                                 const TComputers& hosts, HistoryTime at);

/// A namer that gives the answers already had for addresses (answers[n] for addresses[n])
/// and no answer for any other address.
StrangerNamer AnsweredNamer(std::vector<std::string> addresses, std::vector<ReverseName> answers);

/// Every address a stranger was seen at, latest first, separated by spaces.
std::string StrangerAddressesText(const StrangerMemory& device);
