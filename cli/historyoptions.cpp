#include "cli/historyoptions.h"

#include "cli/commandwords.h"
#include "cli/options.h"

namespace {

// The history knows a network by its file's path.
bool NamesADescriptionFile(const CheckOptions& options) {
  return options.addresses.empty() && options.file != "-";
}

}  // namespace

std::string TakeHistoryOption(int code, const char* value, HistoryChoices& choices) {
  const std::string text = value ? value : "";
  switch (code) {
    case kHistoryOption:
      choices.file = text;
      return {};
    case kGoneAfterOption: {
      const auto checks = WholeNumberIn(text.c_str(), 1, 10);
      if (!checks) return "--gone-after takes a number of checks from 1 to 10, not '" + text + "'";
      choices.goneAfter = static_cast<int>(*checks);
      return {};
    }
    case kKeepDaysOption: {
      const auto days = WholeNumberIn(text.c_str(), 1, 36500);
      if (!days) return "--keep-days takes a number of days from 1 to 36500, not '" + text + "'";
      choices.keepDays = static_cast<int>(*days);
      return {};
    }
    case kUnsteadyLossOption: {
      const auto percent = WholeNumberIn(text.c_str(), 1, 100);
      if (!percent)
        return "--unsteady-loss takes a share of lost requests from 1 to 100 (percent), not '" +
               text + "'";
      choices.unsteadyLossPercent = static_cast<int>(*percent);
      return {};
    }
    case kChangesOption:
    case kLastSeenOption:
    case kUptimeOption: {
      const HistoryQuery query = code == kChangesOption    ? HistoryQuery::Changes
                                 : code == kLastSeenOption ? HistoryQuery::LastSeen
                                                           : HistoryQuery::Uptime;
      if (choices.query != HistoryQuery::None && choices.query != query)
        return "--changes, --last-seen and --uptime: one at a time";
      choices.query = query;
      return {};
    }
    case kSinceOption:
    case kUntilOption: {
      const std::string name = code == kSinceOption ? "--since" : "--until";
      TimeArgumentReading reading = ParseTimeArgument(text);
      if (!reading.refused.empty()) return name + "=" + text + ": " + reading.refused;
      if (!reading.time)
        return name + " takes a time such as 2024-05-01, 2024-05-01T08:30, 24h or 7d, not '" +
               text + "'";
      (code == kSinceOption ? choices.since : choices.until) = reading.time;
      return {};
    }
    case kOnChangeOption: {
      CommandWords command = SplitCommandWords(text);
      if (!command.error.empty()) return "--on-change: " + command.error;
      choices.onChange = std::move(command.words);
      return {};
    }
    default:
      return "unknown history option";
  }
}

std::string CheckHistoryChoices(const CheckOptions& options) {
  const HistoryChoices& history = options.history;
  // --wake runs no check either: with --history it reads the MAC addresses from there.
  const bool recording =
      history.file && history.query == HistoryQuery::None && options.wake.hosts.empty();
  if (history.query != HistoryQuery::None) {
    const std::string query = history.query == HistoryQuery::Changes    ? "--changes"
                              : history.query == HistoryQuery::LastSeen ? "--last-seen"
                                                                        : "--uptime";
    if (!NamesADescriptionFile(options)) return query + " needs a description file";
    if (!options.wake.hosts.empty()) return query + " and --wake: one at a time";
    if (options.watchSeconds) return query + " runs no check: not with --watch";
    if (options.transcript) return query + " runs no check: not with --transcript";
    if (options.jobs) return query + " runs no check: not with --jobs";
    if (options.format == ReportFormat::Prometheus && history.query != HistoryQuery::Uptime)
      return query + " writes a table, CSV or JSON, not prometheus";
  }
  if (history.since && history.query != HistoryQuery::Changes &&
      history.query != HistoryQuery::Uptime)
    return "--since goes with --changes or --uptime";
  if (history.until && history.query != HistoryQuery::Uptime) return "--until goes with --uptime";
  if (history.file && !NamesADescriptionFile(options))
    return "--history needs a description file: the history knows a network by its file";
  for (const auto& [given, name] :
       {std::pair{history.goneAfter.has_value(), "--gone-after"},
        std::pair{history.keepDays.has_value(), "--keep-days"},
        std::pair{history.unsteadyLossPercent.has_value(), "--unsteady-loss"},
        std::pair{!history.onChange.empty(), "--on-change"}}) {
    if (given && !recording) return std::string(name) + " goes with --history and a check";
  }
  return {};
}

std::string HistoryUsageText() {
  return R"(
History (one SQLite file, shared with the Lanterix window):
      --history[=HISTORY] record the check in the history file HISTORY (default:
                          $XDG_STATE_HOME/lanterix/history.sqlite, or
                          ~/.local/state/lanterix/history.sqlite); without it
                          nothing is recorded. A host went once it was missed in
                          a row of checks, and came when it is present again
      --gone-after=N      checks in a row a host must miss before it went
                          (1 to 10; default: 3)
      --keep-days=N       remove the changes of FILE's network older than N days
                          (default: 400); other networks keep theirs
      --unsteady-loss=PERCENT
                          a host that answers ping but loses PERCENT of its
                          requests or more in as many checks in a row as
                          --gone-after is unsteady, and steady again at the
                          first check it loses less (1 to 100; default: 50)
      --on-change=COMMAND run COMMAND for each host that came or went, without a
                          shell: words split at spaces, quotes keep a word
                          together; the data only in its environment:
                          LANTERIX_NAME, LANTERIX_ADDRESS, LANTERIX_KIND
                          (came, went, unsteady or steady; also in
                          LANTERIX_STATE),
                          LANTERIX_SINCE, LANTERIX_ABSENT_SINCE,
                          LANTERIX_LAST_SEEN, LANTERIX_MAC, LANTERIX_DNS_NAME,
                          LANTERIX_NETWORK, LANTERIX_FILE; stopped after 10 s
      --changes           print the change log of FILE's hosts and exit,
                          without a check (table, csv or json)
      --last-seen         print when each of FILE's hosts was last seen, its
                          MAC address and DNS name, and exit, without a check
      --uptime            print each of FILE's hosts' uptime (time present / time
                          checked), time checked, outages and the longest one,
                          and exit, without a check (every format); time without
                          checks counts neither as up nor as down
      --since=TIME        with --changes or --uptime: from TIME on (--uptime's
                          default: 24h), e.g. 2024-05-01, 2024-05-01T08:30,
                          2024-05-01T08:30+02:00, or a span before now: 90m,
                          24h, 7d, 2w (from 1970 to 2261)
      --until=TIME        with --uptime: to TIME (default: now)
)";
}
