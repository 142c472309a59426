#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The watch for strangers: devices on the local links that the description file does not
// name, seen without sending anything (the neighbour table that every check fills, and the
// address resolution and neighbour discovery packets the devices send themselves).

/// One device seen at one address: its card's MAC address in the lower-case colon form
/// ("02:11:22:33:44:55") and an IPv4 or IPv6 address as text.
struct Sighting {
  std::string mac;
  std::string address;

  bool operator==(const Sighting&) const = default;
};

/// A MAC address given as six bytes in colon, hyphen or plain hex form, in the lower-case
/// colon form; none for anything else.
std::optional<std::string> NormalMacAddress(const std::string& text);

/// The six bytes as the lower-case colon form.
std::string MacAddressText(const unsigned char* bytes);

/// Whether the MAC address is locally administered (the second-lowest bit of its first
/// octet), as the randomised addresses of phones and laptops are.
bool IsRandomisedMac(const std::string& mac);

/// Whether a sighting says nothing about a device: a multicast or all-zero MAC address,
/// or an unspecified, loopback or multicast IP address.
bool IsMeaningless(const Sighting& sighting);

/// The longest time away, in days, that may be set before a device is new again.
inline constexpr int kLongestAwayDays = 36500;

/// What the watch does with strangers.
struct StrangerRules {
  /// A device away longer than this is announced again when it comes back.
  std::chrono::hours awayBeforeNew{24 * 30};
  /// Devices with a randomised MAC address are kept but never announced.
  bool leaveOutRandomised = false;
};

/// What the history remembers of a device before a sighting.
struct DeviceBefore {
  std::chrono::system_clock::time_point lastSeen;
  bool acknowledged = false;
};

/// Whether a stranger seen at `now` is announced as new: at its first sighting, and again
/// after it was away longer than the rules allow; never when acknowledged, nor when its
/// address is randomised and the rules leave those out.
bool AnnouncedAsNew(const std::optional<DeviceBefore>& before,
                    std::chrono::system_clock::time_point now, const std::string& mac,
                    const StrangerRules& rules);

/// The sightings without duplicates and meaningless ones, sorted.
std::vector<Sighting> Tidied(std::vector<Sighting> sightings);
