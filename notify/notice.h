#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// What the notifications are told: the changes a check announced, in words of their own,
// so that whoever announces changes (the history today) plugs in through these two types.

using NoticeTime = std::chrono::system_clock::time_point;

/// The kind of change that begins an absence; a host that went may have taken others with it.
inline constexpr std::string_view kWentKind = "went";

/// One change a check announced for one host.
struct NoticeChange {
  std::string kind;  ///< as the history names it: "went", "came", ...
  std::string name;  ///< as the description file names the host; may be empty
  std::string address;
  NoticeTime at;     ///< the start of the check that announced it
  NoticeTime since;  ///< the start of the first check of the absence it begins or ends
  std::string macAddress;  ///< last known; empty when none
  std::string dnsName;     ///< last known; empty when none
};

/// The changes one check of a network announced, in the order it announced them.
struct NoticeRound {
  std::string network;    ///< the network's title
  std::string dnsServer;  ///< the address of its DNS server; empty when it has none
  NoticeTime at;          ///< the start of the check
  std::vector<NoticeChange> changes;
};
