#pragma once

// Windows only: the neighbour table as GetIpNetTable2 gives it.

#include "engine/linkevidence.h"

struct _MIB_IPNET_ROW2;

/// The entry one row of GetIpNetTable2's IPv4 table stands for. A row counts as confirmed
/// in the states reachable, stale, delay and probe with a link-layer address that is not
/// all zeros; its ReachabilityTime.LastReachable is taken as the milliseconds since the
/// neighbour was last confirmed reachable.
NeighbourEntry EntryFromRow(const _MIB_IPNET_ROW2& row);
