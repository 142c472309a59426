#pragma once

// Linux only: the kernel's neighbour table as rtnetlink gives it, to any process.

#include "engine/linkevidence.h"

#include <string_view>
#include <vector>

/// The IPv4 entries of a reply to an RTM_GETNEIGH dump (netlink messages one after
/// another); done is set at the message that ends the dump (or reports an error).
/// ticksPerSecond is the unit of the entries' ages (the kernel's USER_HZ, sysconf's
/// _SC_CLK_TCK). An age in ticks is rounded down, so the last confirmation lies at least
/// age and less than age + 1 ticks back: confirmedAgo and resolution hold that span in
/// whole milliseconds (rounded outwards).
std::vector<NeighbourEntry> ParseNeighbourMessages(std::string_view messages,
                                                   long ticksPerSecond, bool& done);
