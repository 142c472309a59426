#include "cli/historyformat.h"

#include "model/escaping.h"
#include "model/utf8.h"
#include "model/valuetext.h"
#include "model/macaddress.h"
#include "strangers/sighting.h"

#include <algorithm>
#include <span>
#include <variant>

namespace {

/// A MAC address as kept: each format shows it in its one form (tables with dashes, as
/// the check's table does; CSV and JSON with colons, as its formats for scripts do).
struct Mac {
  std::string kept;
};

/// Texts that are one value: joined by blanks in a table's cell and a CSV field, an array
/// of strings in JSON.
struct TextList {
  std::vector<std::string> items;
};

using Cell = std::variant<std::monostate, std::string, HistoryTime, long long, bool, Mac, TextList>;
using Cells = std::vector<Cell>;

/// A column of a list: its heading in the table, its name in CSV, its key in JSON.
struct ListColumn {
  std::string_view heading;
  std::string_view csvName;
  std::string_view jsonKey;
};

/// A list the history prints, in any of the three formats.
struct HistoryList {
  Cells about;                           ///< the JSON members before the list, by aboutKeys
  std::span<const std::string_view> aboutKeys;
  std::string tableHeading;              ///< the lines above the table
  std::string_view emptyTable;           ///< the table's line when there are no rows
  std::string_view listKey;              ///< the JSON member that holds the rows
  std::span<const ListColumn> columns;
  std::vector<Cells> rows;
};

constexpr std::string_view kColumnGap = "  ";

Cell Text(const std::string& text) {
  if (text.empty()) return {};
  return text;
}

Cell Time(const std::optional<HistoryTime>& time) {
  if (!time) return {};
  return *time;
}

std::string Joined(const TextList& list) {
  std::string joined;
  for (const std::string& item : list.items) joined += (joined.empty() ? "" : " ") + item;
  return joined;
}

Cell MacAddress(const std::string& mac) {
  if (mac.empty()) return {};
  return Mac{mac};
}

struct TableText {
  std::string operator()(std::monostate) const { return "-"; }
  std::string operator()(const std::string& text) const { return TerminalText(text); }
  std::string operator()(HistoryTime time) const { return LocalDateTime(time); }
  std::string operator()(long long number) const { return std::to_string(number); }
  std::string operator()(bool yes) const { return yes ? "yes" : "no"; }
  std::string operator()(const Mac& mac) const {
    return TerminalText(MacAddressInDashForm(mac.kept));
  }
  std::string operator()(const TextList& list) const {
    return list.items.empty() ? "-" : TerminalText(Joined(list));
  }
};

struct CsvText {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const std::string& text) const { return CsvField(text); }
  std::string operator()(HistoryTime time) const { return Iso8601Local(time); }
  std::string operator()(long long number) const { return std::to_string(number); }
  std::string operator()(bool yes) const { return yes ? "true" : "false"; }
  std::string operator()(const Mac& mac) const { return CsvField(MacAddressInColonForm(mac.kept)); }
  std::string operator()(const TextList& list) const { return CsvField(Joined(list)); }
};

struct JsonText {
  std::string operator()(std::monostate) const { return "null"; }
  std::string operator()(const std::string& text) const { return JsonString(text); }
  std::string operator()(HistoryTime time) const { return JsonString(Iso8601Local(time)); }
  std::string operator()(long long number) const { return std::to_string(number); }
  std::string operator()(bool yes) const { return yes ? "true" : "false"; }
  std::string operator()(const Mac& mac) const {
    return JsonString(MacAddressInColonForm(mac.kept));
  }
  std::string operator()(const TextList& list) const {
    std::string array = "[";
    for (const std::string& item : list.items) array += (array.size() > 1 ? ", " : "") + JsonString(item);
    return array + "]";
  }
};

std::string TableOf(const HistoryList& list) {
  std::string out = list.tableHeading + "\n";
  if (list.rows.empty()) return out + std::string(list.emptyTable) + "\n";
  std::vector<std::vector<std::string>> lines(1);
  for (const ListColumn& column : list.columns) lines[0].emplace_back(column.heading);
  for (const Cells& row : list.rows) {
    std::vector<std::string>& line = lines.emplace_back();
    for (const Cell& cell : row) line.push_back(std::visit(TableText{}, cell));
  }
  std::vector<std::size_t> widths(list.columns.size(), 0);
  for (const auto& line : lines)
    for (std::size_t i = 0; i < line.size(); ++i)
      widths[i] = std::max(widths[i], DisplayWidth(line[i]));
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i)
      text += (i ? std::string(kColumnGap) : "") + line[i] +
              std::string(widths[i] - DisplayWidth(line[i]), ' ');
    text.erase(text.find_last_not_of(' ') + 1);
    out += text + "\n";
  }
  return out;
}

std::string CsvOf(const HistoryList& list) {
  std::string out;
  for (std::size_t i = 0; i < list.columns.size(); ++i)
    out += (i ? "," : "") + std::string(list.columns[i].csvName);
  out += "\r\n";
  for (const Cells& row : list.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + std::visit(CsvText{}, row[i]);
    out += "\r\n";
  }
  return out;
}

// One member to a line, and one element of the list to a line.
std::string JsonOf(const HistoryList& list) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < list.about.size(); ++i)
    out += "  \"" + std::string(list.aboutKeys[i]) + "\": " + std::visit(JsonText{}, list.about[i]) +
           ",\n";
  out += "  \"" + std::string(list.listKey) + "\": [";
  for (std::size_t r = 0; r < list.rows.size(); ++r) {
    out += r ? ",\n    {" : "\n    {";
    for (std::size_t i = 0; i < list.columns.size(); ++i)
      out += (i ? ", \"" : "\"") + std::string(list.columns[i].jsonKey) +
             "\": " + std::visit(JsonText{}, list.rows[r][i]);
    out += '}';
  }
  return out + (list.rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::string Write(ReportFormat format, const HistoryList& list) {
  switch (format) {
    case ReportFormat::Csv: return CsvOf(list);
    case ReportFormat::Json: return JsonOf(list);
    default: return TableOf(list);
  }
}

std::string KindWord(ChangeKind kind) { return std::string(ChangeKindWord(kind)); }

// The table's From and To: a coming or going is a change of presence, whatever the states
// of its check; other changes are of the state, marked where the host was present without
// answering ping.
std::pair<std::string, std::string> ShownFromTo(const LoggedChange& change) {
  if (change.kind == ChangeKind::Came) return {"absent", "present"};
  if (change.kind == ChangeKind::Went) return {"present", "absent"};
  if (change.kind == ChangeKind::Unsteady) return {"steady", "unsteady"};
  if (change.kind == ChangeKind::Steady) return {"unsteady", "steady"};
  const auto shown = [](const std::string& state, bool present) {
    if (state.empty()) return state;
    return state + (present && state != "alive" ? " (present)" : "");
  };
  return {shown(change.fromState, change.wasPresent), shown(change.toState, change.isPresent)};
}

// Whether the host was present before the change and after it: for a coming or going the
// presence it announces, for the others what the two checks found.
std::pair<bool, bool> Presence(const LoggedChange& change) {
  if (change.kind == ChangeKind::Came) return {false, true};
  if (change.kind == ChangeKind::Went) return {true, false};
  return {change.wasPresent, change.isPresent};
}

constexpr ListColumn kChangeTableColumns[] = {
    {"Time", "", ""},      {"Name", "", ""},      {"Address", "", ""},
    {"Change", "", ""},    {"From", "", ""},      {"To", "", ""},
    {"Last seen", "", ""}, {"MAC address", "", ""}, {"DNS name", "", ""},
};

constexpr ListColumn kChangeColumns[] = {
    {"Time", "time", "time"},
    {"Name", "name", "name"},
    {"Address", "address", "address"},
    {"Change", "change", "change"},
    {"From", "from_state", "fromState"},
    {"To", "to_state", "toState"},
    {"Was present", "was_present", "wasPresent"},
    {"Present", "present", "present"},
    {"Last seen", "last_seen", "lastSeen"},
    {"MAC address", "mac_address", "macAddress"},
    {"DNS name", "dns_name", "dnsName"},
};

constexpr ListColumn kLastSeenColumns[] = {
    {"Name", "name", "name"},
    {"Address", "address", "address"},
    {"Last seen", "last_seen", "lastSeen"},
    {"MAC address", "mac_address", "macAddress"},
    {"DNS name", "dns_name", "dnsName"},
    {"State", "state", "state"},
    {"Missed", "missed_checks", "missedChecks"},
    {"Last checked", "last_checked", "lastChecked"},
};

constexpr std::string_view kChangeLogKeys[] = {"title", "file", "since"};
constexpr std::string_view kLastSeenKeys[] = {"title", "file"};

std::string Heading(const std::string& title, const std::string& what) {
  return (title.empty() ? "" : TerminalText(title) + "\n") + what + "\n";
}

}  // namespace

std::string ChangeLogReport(ReportFormat format, const ChangeLogList& log) {
  HistoryList list;
  list.about = {log.title, log.file, Time(log.since)};
  list.aboutKeys = kChangeLogKeys;
  list.tableHeading = Heading(
      log.title, "Changes of " + TerminalText(log.file) +
                     (log.since ? " since " + LocalDateTime(*log.since) : std::string()));
  list.emptyTable = "No changes recorded.";
  list.listKey = "changes";
  const bool table = format == ReportFormat::Table;
  list.columns = table ? std::span<const ListColumn>(kChangeTableColumns) : kChangeColumns;
  for (const LoggedChange& change : log.changes) {
    if (table) {
      const auto [from, to] = ShownFromTo(change);
      list.rows.push_back({change.at, change.name, change.address, KindWord(change.kind),
                           Text(from), Text(to), Time(change.lastSeen),
                           MacAddress(change.macAddress), Text(change.dnsName)});
      continue;
    }
    const auto [wasPresent, present] = Presence(change);
    list.rows.push_back({change.at, change.name, change.address, KindWord(change.kind),
                         Text(change.fromState), Text(change.toState), wasPresent, present,
                         Time(change.lastSeen), MacAddress(change.macAddress),
                         Text(change.dnsName)});
  }
  return Write(format, list);
}

std::string LastSeenReport(ReportFormat format, const LastSeenList& hosts) {
  HistoryList list;
  list.about = {hosts.title, hosts.file};
  list.aboutKeys = kLastSeenKeys;
  list.tableHeading = Heading(hosts.title, "Last seen: the hosts of " + TerminalText(hosts.file));
  list.emptyTable = "No hosts.";
  list.listKey = "hosts";
  list.columns = kLastSeenColumns;
  for (const RememberedHost& host : hosts.hosts) {
    Cells& row = list.rows.emplace_back(Cells{host.name, host.address});
    if (!host.memory) {
      row.resize(std::size(kLastSeenColumns));
      continue;
    }
    const HostMemory& memory = *host.memory;
    row.insert(row.end(), {Time(memory.lastPresent), MacAddress(memory.macAddress),
                           Text(memory.dnsName), Text(memory.state),
                           static_cast<long long>(memory.missedChecks), memory.lastChecked});
  }
  return Write(format, list);
}

std::string AnnouncedChangeLine(const HostChange& change, bool colour) {
  const std::string word = KindWord(change.kind);
  if (change.kind == ChangeKind::New || change.kind == ChangeKind::Moved) {
    const std::string shownWord = colour ? "\x1b[33m" + word + "\x1b[0m" : word;
    const std::string about =
        change.kind == ChangeKind::New
            ? MacAddressInColonForm(change.macAddress) +
                  (change.dnsName.empty() ? "" : ", " + change.dnsName) +
                  (change.maker.empty() ? "" : ", " + change.maker) +
                  (IsRandomisedMac(change.macAddress) ? ", randomised" : "")
            : "the list says " + change.listedAddress;
    return LocalClockTime(change.at) + std::string(kColumnGap) +
           TerminalText(change.name.empty() ? "-" : change.name) + std::string(kColumnGap) +
           TerminalText(change.address) + std::string(kColumnGap) + shownWord + " (" +
           TerminalText(about) + ")\n";
  }
  const bool steadiness = change.kind == ChangeKind::Unsteady || change.kind == ChangeKind::Steady;
  const bool good = change.kind == ChangeKind::Came || change.kind == ChangeKind::Steady;
  const std::string code = good ? "\x1b[32m" : steadiness ? "\x1b[33m" : "\x1b[31m";
  const std::string shown = colour ? code + word + "\x1b[0m" : word;
  const bool sameDay = LocalDateTime(change.since).substr(0, 10) ==
                       LocalDateTime(change.at).substr(0, 10);
  const std::string since = sameDay ? LocalClockTime(change.since) : LocalDateTime(change.since);
  return LocalClockTime(change.at) + std::string(kColumnGap) + TerminalText(change.name) +
         std::string(kColumnGap) + TerminalText(change.address) + std::string(kColumnGap) +
         shown + (steadiness ? " (losing since " : " (missed since ") + since + ")\n";
}

std::vector<std::pair<std::string, std::string>> ChangeEnvironment(const HostChange& change,
                                                                   const std::string& title,
                                                                   const std::string& file) {
  const auto clean = [](const std::string& bytes) {
    return ReplaceInUtf8(bytes, [](char32_t c) { return c == U'\0'; });
  };
  const bool began = change.kind == ChangeKind::Came || change.kind == ChangeKind::Steady;
  std::vector<std::pair<std::string, std::string>> environment {{"LANTERIX_NAME", clean(change.name)},
          {"LANTERIX_ADDRESS", clean(change.address)},
          {"LANTERIX_KIND", KindWord(change.kind)},
          // Its first name, kept for the commands written for it.
          {"LANTERIX_STATE", KindWord(change.kind)},
          {"LANTERIX_SINCE", Iso8601Local(began ? change.at : change.since)},
          {"LANTERIX_ABSENT_SINCE", Iso8601Local(change.since)},
          {"LANTERIX_LAST_SEEN", change.lastSeen ? Iso8601Local(*change.lastSeen) : ""},
          {"LANTERIX_MAC", clean(MacAddressInColonForm(change.macAddress))},
          {"LANTERIX_DNS_NAME", clean(change.dnsName)},
          {"LANTERIX_NETWORK", clean(title)},
          {"LANTERIX_FILE", clean(file)}};
  // A device the file does not name, and a listed host's card elsewhere.
  if (change.kind == ChangeKind::New) {
    environment.emplace_back("LANTERIX_MAKER", clean(change.maker));
    environment.emplace_back("LANTERIX_RANDOMISED", IsRandomisedMac(change.macAddress) ? "yes" : "no");
  } else if (change.kind == ChangeKind::Moved) {
    environment.emplace_back("LANTERIX_LISTED_ADDRESS", clean(change.listedAddress));
  }
  return environment;
}

namespace {

constexpr ListColumn kStrangerColumns[] = {
    {"MAC address", "mac_address", "macAddress"},
    {"Addresses", "addresses", "addresses"},
    {"Maker", "maker", "maker"},
    {"DNS name", "dns_name", "dnsName"},
    {"First seen", "first_seen", "firstSeen"},
    {"Last seen", "last_seen", "lastSeen"},
    {"Randomised", "randomised", "randomised"},
    {"Acknowledged", "acknowledged", "acknowledged"},
    {"Note", "note", "note"},
};

}  // namespace

std::string StrangerListReport(ReportFormat format, const StrangerList& strangers) {
  HistoryList list;
  list.about = {strangers.title, strangers.file};
  list.aboutKeys = kLastSeenKeys;
  list.tableHeading =
      Heading(strangers.title, "Strangers: devices seen on the local links that " +
                                   TerminalText(strangers.file) + " does not name");
  list.emptyTable = "None seen.";
  list.listKey = "strangers";
  list.columns = kStrangerColumns;
  for (std::size_t n = 0; n < strangers.strangers.size(); ++n) {
    const StrangerMemory& device = strangers.strangers[n];
    list.rows.push_back({MacAddress(device.macAddress), TextList{device.addresses},
                         Text(n < strangers.makers.size() ? strangers.makers[n] : ""),
                         Text(device.dnsName), device.firstSeen, device.lastSeen,
                         IsRandomisedMac(device.macAddress), device.acknowledged,
                         Text(device.note)});
  }
  return Write(format, list);
}
