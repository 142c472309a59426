#pragma once

#include "cli/formats.h"
#include "history/historyrecords.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What lanterix-check prints from the history: the change log (--changes), each host's
// last-seen record (--last-seen), the announced changes under --watch, and the data
// --on-change's command gets. Fields are made valid UTF-8 and escaped as in the reports
// of a check (model/escaping.h); times are local in the table, ISO 8601 with the UTC offset
// in CSV and JSON; MAC addresses in colon form.

/// The change log of one description file from since on (none: all the history keeps).
struct ChangeLogList {
  std::string title;
  std::string file;  ///< the description file's absolute path
  std::optional<HistoryTime> since;
  std::vector<LoggedChange> changes;
};

/// The log in the given format (table, csv or json), one change a row:
///   CSV  time,name,address,change,from_state,to_state,was_present,present,last_seen,
///        mac_address,dns_name
///   JSON {"title", "file", "since", "changes": [{"time", "name", "address", "change",
///         "fromState", "toState", "wasPresent", "present", "lastSeen", "macAddress",
///         "dnsName"}, ...]}
/// change is the kind's word (changed, came, went); from_state and to_state the states of
/// the check before and of this one. was_present and present tell whether the host was
/// present before the change and after it (it answered a ping, or on the local link): what
/// the two checks found, and for came and went the presence they announce. last_seen is
/// the last check before the change that found the host present. The table says the same
/// in columns Time, Name, Address, Change, From, To, Last seen, MAC address, DNS name:
/// From and To are the states ("dead (present)" for a host present without answering
/// ping), and absent and present for came and went.
std::string ChangeLogReport(ReportFormat format, const ChangeLogList& log);

/// A host of a description file and what the history knows of it (nothing when it has
/// never been recorded).
struct RememberedHost {
  std::string name;
  std::string address;
  std::optional<HostMemory> memory;
};

struct LastSeenList {
  std::string title;
  std::string file;  ///< the description file's absolute path
  std::vector<RememberedHost> hosts;
};

/// Each host's last-seen record in the given format (table, csv or json):
///   CSV  name,address,last_seen,mac_address,dns_name,state,missed_checks,last_checked
///   JSON {"title", "file", "hosts": [{"name", "address", "lastSeen", "macAddress",
///         "dnsName", "state", "missedChecks", "lastChecked"}, ...]}
/// state is the host's state in its latest check; missed_checks counts the checks in a row
/// up to it that did not find the host.
std::string LastSeenReport(ReportFormat format, const LastSeenList& list);

/// One line of --watch for a host that came or went, e.g.
/// "10:00:03  router  192.168.1.1  went (missed since 09:57:03)" (local times; the date
/// too when it is another day), or became unsteady or steady again
/// ("... unsteady (losing since 09:57:03)": since the first of its lossy checks), made
/// terminal-safe; with colour, came and steady green, went red, unsteady yellow.
/// A device the file does not name: "10:00:03  -  10.0.0.57  new (00:1b:21:0a:0b:0c, Intel
/// Corporate)"; a listed host's card elsewhere: "... printer  10.0.0.57  moved (the list
/// says 10.0.0.13)".
std::string AnnouncedChangeLine(const HostChange& change, bool colour);

/// The strangers the history knows of one description file's network.
struct StrangerList {
  std::string title;
  std::string file;
  std::vector<StrangerMemory> strangers;
  std::vector<std::string> makers;  ///< one per stranger, empty when unknown
};

/// The strangers in the given format (table, csv or json), the latest seen first:
///   CSV  mac_address,addresses,maker,dns_name,first_seen,last_seen,randomised,
///        acknowledged,note   (addresses separated by spaces)
///   JSON {"title", "file", "strangers": [{"macAddress", "addresses", "maker", "dnsName",
///         "firstSeen", "lastSeen", "randomised", "acknowledged", "note"}, ...]}
///        (addresses an array of strings)
std::string StrangerListReport(ReportFormat format, const StrangerList& list);

/// The environment --on-change's command gets for a change, each value valid UTF-8
/// without NUL: LANTERIX_NAME, LANTERIX_ADDRESS, LANTERIX_KIND (the kind's word: came,
/// went, unsteady, steady, new or moved), LANTERIX_STATE (the same, its older name),
/// LANTERIX_SINCE (when the new state began: the first check that missed the host, or
/// the one that found it again; the first lossy check of an unsteady host, the check
/// that found a steady one steady), LANTERIX_ABSENT_SINCE (the first check of the absence
/// it begins or ends; of an unsteady or steady host, the first of its lossy checks), LANTERIX_LAST_SEEN (the last check before the change that found the
/// host present; empty when none), LANTERIX_MAC (colon form; empty when never read),
/// LANTERIX_DNS_NAME, for a stranger (new) LANTERIX_MAKER and LANTERIX_RANDOMISED (yes or
/// no), for a host that moved LANTERIX_LISTED_ADDRESS (the address the file lists),
/// LANTERIX_NETWORK (the title) and LANTERIX_FILE (the description file's path).
std::vector<std::pair<std::string, std::string>> ChangeEnvironment(const HostChange& change,
                                                                   const std::string& title,
                                                                   const std::string& file);
