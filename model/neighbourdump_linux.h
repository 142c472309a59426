#pragma once

// Linux: the kernel's neighbour table over rtnetlink (reading it needs no privilege), message
// by message, for the readers that make entries of them.

#include <functional>
#include <string_view>

/// Hands each RTM_NEWNEIGH message of one read of a dump to take: its payload (the ndmsg and
/// its attributes). done becomes true once the dump's end, or an error, is among them. A
/// message cut short ends the reading.
void ForEachNeighbourMessage(std::string_view messages,
                             const std::function<void(std::string_view payload)>& take,
                             bool& done);

/// Hands each attribute of a neighbour message's payload to take: its type and value.
void ForEachNeighbourAttribute(
    std::string_view payload,
    const std::function<void(unsigned short type, std::string_view value)>& take);

/// Reads the neighbour table of family (AF_INET, or AF_UNSPEC for every family), each
/// entry's payload to take. False when it could not be read (the kernel not answering
/// within a second included).
bool DumpNeighbourTable(unsigned char family,
                        const std::function<void(std::string_view payload)>& take);
