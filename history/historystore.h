#pragma once

#include "history/historyerror.h"
#include "history/historyrecords.h"
#include "strangers/sighting.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class SqliteDatabase;

/// The checks in a row a host must miss before it went, unless a program says otherwise.
inline constexpr int kDefaultMissesBeforeGone = 3;

/// The messages to put in the outbox for the changes a check announced: each a channel (as
/// shown, secrets masked) and the text of what to tell it.
using OutboxLetters = std::function<std::vector<std::pair<std::string, std::string>>(
    const std::vector<HostChange>& changes)>;

/// What a program does with the history.
enum class HistoryAccess {
  Record,  ///< records checks (and may read)
  Read,    ///< reads only: opened read-only, never created, brought up to date or changed
};

/// The history of checks, kept in one SQLite file that the window and lanterix-check
/// share; several programs may write it at once. It keeps what changed, not every host of
/// every check: per host its last-seen record and its changes of state, per network its
/// checks (single ones for a while, then as spans of checked time). Every failure throws
/// HistoryError.
class HistoryStore {
public:
  /// Opens the history at path, creating the file (and its folder) when missing, and
  /// brings an older history up to date. A file that cannot be opened, is no SQLite
  /// database, holds other data or was written by a newer version is refused before
  /// anything is written to it.
  explicit HistoryStore(const std::string& path, const HistoryOptions& options = {});
  /// Opens the history at path for access. To read it, the file must exist and be of this
  /// version (an older one is refused: the next check recorded brings it up to date); an
  /// empty file is refused as holding no history yet. Reading needs no permission to
  /// write the file or its folder; Record may not be used.
  HistoryStore(const std::string& path, HistoryAccess access, const HistoryOptions& options = {});
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  const std::string& Path() const;

  /// Records a finished check in one transaction and returns the hosts it announces as
  /// came or went, unsteady or steady, in file order. A host went once it was not present
  /// in missesBeforeGone (1 to 10) checks in a row; it came at the first check that finds
  /// it present again. It is unsteady once it answered but lost at least
  /// HistoryOptions::unsteadyLoss of its requests in as many checks in a row, and steady
  /// again at the first check it answered with less (UpdateSteadiness).
  /// Every change of state or presence is logged, announced or not. Once a day (by the
  /// checks' own times) the network's rows older than its retention period
  /// (HistoryOptions::retention) are removed; other networks keep theirs. Old counts from
  /// the check's start, or from a day after the newest check recorded before where that is
  /// earlier (a clock set far ahead). A count outside 1 to 10 throws
  /// std::invalid_argument. letters, when given and the check announces changes, makes the
  /// messages about them, which go into the outbox (HistoryOutbox) in the same
  /// transaction, queued at the check's end: the check and its messages are kept together
  /// or not at all.
  std::vector<HostChange> Record(const CheckRecord& check, int missesBeforeGone = kDefaultMissesBeforeGone,
                                 const OutboxLetters& letters = {});

  /// The share of lost requests at or above which the checks recorded from now on count
  /// toward a host's being unsteady (HistoryOptions::unsteadyLoss).
  void SetUnsteadyLoss(double share) { options_.unsteadyLoss = share; }

  /// The networks the history holds checks of (their description files' paths), sorted.
  std::vector<std::string> Networks() const;

  /// Every host the history knows of in network, in the order they were first seen; also
  /// those no longer in the file (their lastChecked stays behind).
  std::vector<HostMemory> LastSeen(const std::string& network) const;

  /// The change log of network from since on, oldest first.
  std::vector<LoggedChange> Changes(const std::string& network, HistoryTime since,
                                    ChangeSelection selection = ChangeSelection::All) const;

  /// The checked spans of network that reach into [from, to], oldest first.
  std::vector<CheckedSpan> CheckedSpans(const std::string& network, HistoryTime from,
                                        HistoryTime to) const;

  /// The stretches in which network was checked without a host that its file listed before
  /// and after (see HostHistory::unlisted), by the host's address, that reach into
  /// [from, to]; oldest first.
  std::vector<std::pair<std::string, TimeStretch>> UnlistedStretches(const std::string& network,
                                                                     HistoryTime from,
                                                                     HistoryTime to) const;

  /// The single checks of network that reach into [from, to], oldest first (only those
  /// of the last HistoryOptions::checksKept are kept).
  std::vector<RecordedCheck> Checks(const std::string& network, HistoryTime from,
                                    HistoryTime to) const;

  /// The replies kept of the host at address in network that reach into [from, to],
  /// oldest first: every check of the last kRepliesKeptSingly, each hour's checks
  /// before (history/replykeeping).
  std::vector<KeptReplies> Replies(const std::string& network, const std::string& address,
                                   HistoryTime from, HistoryTime to) const;
  /// Replies of every host of network that has replies kept there, by address.
  std::map<std::string, std::vector<KeptReplies>> NetworkReplies(const std::string& network,
                                                                 HistoryTime from,
                                                                 HistoryTime to) const;

  /// The MAC address last read for address in network; none when never read there.
  /// Another network's host of the same address (another site's private addresses) is
  /// another card. One lookup of the hosts' index.
  std::optional<std::string> LastMacAddress(const std::string& network,
                                            const std::string& address) const;

  /// Records what the watch for strangers saw at `at` in network (history/strangermemory):
  /// sightings at addresses the file lists (listedAddresses, dotted decimal) are its hosts
  /// and pass; a listed host's card (its last-read MAC address) seen at an unlisted IPv4
  /// address is announced Moved, once per address; any other device is a stranger,
  /// announced New as AnnouncedAsNew says. One transaction; the changes in MAC order.
  /// letters, as Record's, puts the messages about them into the outbox with them.
  std::vector<HostChange> RecordSightings(const std::string& network,
                                          const std::vector<Sighting>& sightings,
                                          const std::vector<std::string>& listedAddresses,
                                          HistoryTime at, const StrangerRules& rules,
                                          const OutboxLetters& letters = {});
  /// The strangers among sightings whose DNS name the watch asks for, each with the
  /// address to ask about (its first IPv4 address, else its first IPv6 one that is not
  /// link-local; a device with neither is not asked): devices the history does not know
  /// yet, and those without a name that were last asked before askedBefore (or never).
  /// A listed host's card (RecordSightings) is no stranger. Reads only.
  std::vector<Sighting> StrangersToName(const std::string& network,
                                        const std::vector<Sighting>& sightings,
                                        const std::vector<std::string>& listedAddresses,
                                        HistoryTime askedBefore) const;
  /// Keeps the DNS name of a stranger that was asked for at `asked` (empty: none); false
  /// when the history knows no device of that MAC address in network.
  bool NameStranger(const std::string& network, const std::string& mac, const std::string& dnsName,
                    HistoryTime asked);
  /// Keeps the names of several strangers (by MAC address) asked at `asked`, in one
  /// transaction.
  void NameStrangers(const std::string& network, const std::map<std::string, std::string>& names,
                     HistoryTime asked);
  /// Acknowledges a stranger with a note: it is listed, never announced again. False when
  /// the history has not seen that MAC address in network.
  bool AcknowledgeStranger(const std::string& network, const std::string& mac,
                           const std::string& note);
  /// The strangers of network, the latest seen first.
  std::vector<StrangerMemory> Strangers(const std::string& network) const;

private:
  void PruneStrangers(std::int64_t network, std::int64_t cutoff);
  struct ListedCard;
  std::map<std::string, ListedCard> ListedCards(std::int64_t network,
                                                const std::set<std::string>& listed) const;
  struct KnownHost;
  struct NetworkHosts;
  std::vector<KnownHost> ReadHosts(const std::string& network) const;
  NetworkHosts TakeNetworkHosts(const std::string& network);
  void RecordHost(std::int64_t network, KnownHost& host, bool firstCheck,
                  const HostObservation& seen, HistoryTime at, int missesBeforeGone,
                  std::vector<HostChange>& announced);
  void LogChange(const KnownHost& host, HistoryTime at, ChangeKind kind,
                 const std::string& stateBefore, bool presentBefore, bool presentNow,
                 const std::optional<HistoryTime>& lastSeen);
  void SaveHost(std::int64_t network, KnownHost& host);
  std::int64_t TextId(const std::string& text);
  std::optional<std::int64_t> OptionalTextId(const std::string& text);
  void AddCheck(std::int64_t network, const CheckRecord& check,
                const std::vector<HostObservation>& hosts);
  void ExtendSpans(std::int64_t network, const CheckRecord& check);
  bool PruneIfDue(std::int64_t network, HistoryTime now, std::optional<HistoryTime> newestBefore);
  void QueueLetters(const std::vector<HostChange>& changes, const OutboxLetters& letters,
                    HistoryTime queued);

  HistoryOptions options_;
  std::unique_ptr<SqliteDatabase> database_;
  /// The hosts of the network this program recorded last, as that check left them.
  std::unique_ptr<NetworkHosts> lastRecorded_;
};
