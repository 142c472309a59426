#pragma once

// The strangers' DNS names under lanterix-check --strangers: asked of the description
// file's DNS server, one reverse lookup per stranger, and kept in the history.

#include "history/historystore.h"
#include "strangers/reversename_linux.h"
#include "strangers/sighting.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct StrangerChoices;

/// A stranger without a name is asked again this long after it was asked last.
inline constexpr std::chrono::hours kAskNameAgainAfter{24};

/// Asks a DNS server for the names of addresses (AskReverseNames, or a test's stand-in).
using StrangerNamer =
    std::function<std::vector<ReverseName>(const std::vector<std::string>& addresses)>;

/// The watch's namer: the file's DNS server asked; none under --no-stranger-names or
/// when dnsServer is no IPv4 address (addresses given without --dns).
StrangerNamer NamerFor(const StrangerChoices& choices, const std::string& dnsServer);

/// The names of the strangers among sightings that the history says to ask for at `at`
/// (HistoryStore::StrangersToName), asked now, by MAC address (empty: none, or no
/// answer). listed: the file's addresses in the sightings' form.
std::map<std::string, std::string> AskStrangerNames(const HistoryStore& store,
                                                    const std::string& network,
                                                    const std::vector<Sighting>& sightings,
                                                    const std::vector<std::string>& listed,
                                                    HistoryTime at, const StrangerNamer& nameOf);

/// Keeps the names asked at `at` with their devices (HistoryStore::NameStranger), once
/// the sightings are recorded.
void KeepStrangerNames(HistoryStore& store, const std::string& network,
                       const std::map<std::string, std::string>& names, HistoryTime at);

/// The change with the name asked for its device, where one was given.
void GiveStrangerName(HostChange& change, const std::map<std::string, std::string>& names);
