#include "cli/strangeroptions.h"

#include "cli/options.h"


std::string TakeStrangerOption(int code, const char* value, StrangerChoices& choices) {
  const std::string text = value ? value : "";
  switch (code) {
    case kStrangersOption:
      choices.watch = true;
      return {};
    case kListStrangersOption:
      choices.list = true;
      return {};
    case kAcknowledgeOption: {
      const std::size_t comma = text.find(',');
      const auto mac = NormalMacAddress(text.substr(0, comma));
      if (!mac)
        return "--acknowledge takes MAC[,NOTE] such as 00:11:22:33:44:55,printer, not '" + text +
               "'";
      choices.acknowledge = {*mac, comma == std::string::npos ? "" : text.substr(comma + 1)};
      return {};
    }
    case kLeaveOutRandomisedOption:
      choices.rules.leaveOutRandomised = true;
      return {};
    case kAwayDaysOption: {
      const std::optional<long> days = WholeNumberIn(text.c_str(), 1, kLongestAwayDays);
      if (!days)
        return "--away-days takes a number of days from 1 to " + std::to_string(kLongestAwayDays) +
               ", not '" + text + "'";
      choices.rules.awayBeforeNew = std::chrono::days(*days);
      choices.awayGiven = true;
      return {};
    }
    case kNoStrangerNamesOption:
      choices.names = false;
      return {};
    default:
      return "unknown stranger option";
  }
}

std::string CheckStrangerChoices(const CheckOptions& options) {
  const StrangerChoices& strangers = options.strangers;
  const bool reading = strangers.list || strangers.acknowledge;
  if (strangers.list && strangers.acknowledge) return "--list-strangers and --acknowledge: one at a time";
  if (reading) {
    const std::string name = strangers.list ? "--list-strangers" : "--acknowledge";
    if (!options.addresses.empty() || options.file == "-")
      return name + " needs a description file: the history knows a network by its file";
    if (strangers.watch) return name + " runs no check: not with --strangers";
    if (options.watchSeconds || options.listen) return name + " runs no check: not with --watch";
    if (options.history.query != HistoryQuery::None || !options.wake.hosts.empty())
      return name + " runs no check: one thing at a time";
    if (options.format == ReportFormat::Prometheus) return name + " writes a table, CSV or JSON";
    return {};
  }
  const bool tuned = strangers.rules.leaveOutRandomised || strangers.awayGiven;
  if (tuned && !strangers.watch) return "--leave-out-randomised and --away-days go with --strangers";
  if (!strangers.names && !strangers.watch) return "--no-stranger-names goes with --strangers";
  if (strangers.watch) {
    if (!options.history.file)
      return "--strangers needs --history: the devices seen are remembered there";
    if (options.history.query != HistoryQuery::None || !options.wake.hosts.empty())
      return "--strangers goes with a check";
  }
  return {};
}

std::string StrangerUsageText() {
  return R"(
Strangers (devices on the local links that FILE does not name; nothing is sent
but the reverse lookups of their names, to FILE's DNS server):
      --strangers         with --history: watch for them at every check (the
                          neighbour table, IPv4 and IPv6) and, under --watch,
                          listen to ARP and IPv6 neighbour discovery between
                          checks (needs CAP_NET_RAW; without it only the table).
                          A device is its MAC address: a listed host's card at
                          an unlisted address is "moved", any other is "new" at
                          its first sighting; --on-change and --watch lines get
                          the kinds new and moved. Each stranger's name is asked
                          of FILE's DNS server once (one reverse lookup, UDP port
                          53; again a day later while it has none). Devices
                          behind a router and devices that never speak are not
                          seen
      --no-stranger-names ask no names: the watch sends nothing at all
      --leave-out-randomised  never announce devices with a randomised (locally
                          administered) MAC address; they are still listed
      --away-days=N       announce a device again when it was away longer than
                          N days (default: 30)
      --list-strangers    print the strangers the history knows of FILE's
                          network and exit, without a check (table, csv, json)
      --acknowledge=MAC[,NOTE]  acknowledge a stranger with a note: it stays
                          listed but is never announced again; exits
)";
}
