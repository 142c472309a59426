#pragma once

#include "notify/notice.h"

#include <string>
#include <vector>

/// One message for one channel: what one or more rounds of checks announced.
struct Message {
  /// Counts the changes by kind, the network after them: "3 went, 1 came on Office network".
  std::string title;
  /// One line per host, causes first: a host that others are reached through (a via= host
  /// or the DNS server) that went with others is told first ("gateway went, and with it
  /// 12 hosts"), the hosts that went with it listed below it, indented.
  std::string text;
  /// For webhooks: {"title", "message", "changes": [{"network", "kind", "name",
  /// "address", "at", "since", "macAddress", "dnsName", "cause"}, ...]}; cause is the
  /// address of the host that went with it, null for the others, as are an unknown
  /// name, MAC address and DNS name.
  std::string json;
};

/// The message that tells rounds, in their order; via names hosts (names or addresses)
/// that others are reached through. Times of another day than now's carry their date.
Message ComposeMessage(const std::vector<NoticeRound>& rounds, const std::vector<std::string>& via,
                       NoticeTime now);

/// The message --notify-test and the window's Test button send; sender names who sends it.
Message TestMessage(const std::string& sender);

/// The part of round that is announced: the changes of the hosts listed (names or
/// addresses), or all when the list is empty.
NoticeRound AnnouncedPart(NoticeRound round, const std::vector<std::string>& hosts);
