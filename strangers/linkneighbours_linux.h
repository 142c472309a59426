#pragma once

// Linux only: the devices in the kernel's neighbour table (IPv4 and IPv6) as rtnetlink
// gives them to any process, without asking anything of the network.

#include "strangers/sighting.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

/// The sightings of a reply to an RTM_GETNEIGH dump of every family (netlink messages one
/// after another): entries with a link-layer address confirmed (reachable, stale, delay or
/// probe) no longer than within ago. done is set at the message that ends the dump.
/// ticksPerSecond is the unit of the entries' ages (USER_HZ).
std::vector<Sighting> ParseNeighbourSightings(std::string_view messages, long ticksPerSecond,
                                              std::chrono::milliseconds within, bool& done);

/// The devices the neighbour table confirmed within the time given (a check's length, so
/// that an entry kept from before the check counts for nothing); none when it cannot be read.
std::optional<std::vector<Sighting>> ReadNeighbourSightings(std::chrono::milliseconds within);
