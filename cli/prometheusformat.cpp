#include "model/escaping.h"
#include "cli/formats.h"
#include "cli/uptimereport.h"
#include "model/valuetext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using Labels = std::vector<std::pair<std::string_view, std::string>>;

constexpr std::array<std::string_view, 3> kStates{"alive", "dead", "unknown"};

std::string SampleValue(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return Decimal(value);
}

void AppendFamily(std::string& out, std::string_view name, std::string_view help,
                  std::string_view type = "gauge") {
  out += "# HELP " + std::string(name) + ' ' + std::string(help) + '\n';
  out += "# TYPE " + std::string(name) + ' ' + std::string(type) + '\n';
}

void AppendSample(std::string& out, std::string_view name, const Labels& labels,
                  std::string_view value) {
  out += name;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    out += i == 0 ? '{' : ',';
    out += std::string(labels[i].first) + "=\"" + PrometheusLabelValue(labels[i].second) + '"';
  }
  out += labels.empty() ? " " : "} ";
  out += value;
  out += '\n';
}

// One help text for the uptime of every report: a check's (the last day) and --uptime's
// (a window of its own) may share a textfile folder, which then holds one family.
constexpr std::string_view kUptimeHelp =
    "Time present / time checked over the window that the label window gives (such as 24h "
    "or 7d), from the history; time without checks counts neither way; absent when the host "
    "was not checked in the window.";

// The window's length for the label window: "24h", "7d", "90m", "45s", in the largest unit
// it is a whole number of (days from two days on), so that reports over different windows
// give series of their own.
std::string WindowLabel(std::chrono::seconds length) {
  const long long count = length.count();
  if (count >= 2 * 86400 && count % 86400 == 0) return std::to_string(count / 86400) + "d";
  if (count % 3600 == 0) return std::to_string(count / 3600) + "h";
  if (count % 60 == 0) return std::to_string(count / 60) + "m";
  return std::to_string(count) + "s";
}

// What identifies a host, so that its series outlive edits of the file around it.
Labels HostLabels(const CheckReport& report, const ReportRow& row) {
  return {{"network", report.title}, {"address", row.address}, {"name", row.name}};
}

/// The rows that stand for their hosts: the first of those that share address and name
/// (two series with the same labels would make the whole exposition invalid).
std::vector<const ReportRow*> DistinctHosts(const CheckReport& report) {
  std::set<std::pair<std::string_view, std::string_view>> seen;
  std::vector<const ReportRow*> rows;
  for (const ReportRow& row : report.rows)
    if (seen.emplace(row.address, row.name).second) rows.push_back(&row);
  return rows;
}

// Any state other than alive and dead, and no state at all, counts as unknown.
std::string_view StateOf(const ReportRow& row) {
  if (row.state && (*row.state == "alive" || *row.state == "dead")) return *row.state;
  return "unknown";
}

// What the tools found has series of its own, so that a value that comes or goes leaves
// lanterix_host_info alone: one series for each host with a value, whose labels
// valueLabels gives (nullopt: no value). A history of the last value known could fill in
// the value of a host that is away.
void AppendFoundValues(
    std::string& out, const CheckReport& report, const std::vector<const ReportRow*>& hosts,
    std::string_view family, std::string_view help,
    const std::function<std::optional<Labels>(const ReportRow&)>& valueLabels) {
  AppendFamily(out, family, help);
  for (const ReportRow* row : hosts) {
    const std::optional<Labels> value = valueLabels(*row);
    if (!value) continue;
    Labels labels = HostLabels(report, *row);
    labels.insert(labels.end(), value->begin(), value->end());
    AppendSample(out, family, labels, "1");
  }
}

// A family the history gives values of: one sample for each host with a value, and no
// family at all when no host has one.
void AppendHistoryValues(
    std::string& out, const CheckReport& report, const std::vector<const ReportRow*>& hosts,
    std::string_view family, std::string_view help,
    const std::function<std::optional<std::string>(const ReportRow&)>& valueOf,
    const Labels& more = {}) {
  if (std::none_of(hosts.begin(), hosts.end(),
                   [&](const ReportRow* row) { return valueOf(*row).has_value(); })) {
    return;
  }
  AppendFamily(out, family, help);
  for (const ReportRow* row : hosts) {
    if (const std::optional<std::string> value = valueOf(*row)) {
      Labels labels = HostLabels(report, *row);
      labels.insert(labels.end(), more.begin(), more.end());
      AppendSample(out, family, labels, *value);
    }
  }
}

// Under --strangers: how many devices the file does not name were seen in the last day
// (acknowledged ones not counted), and one info series for each.
void AppendStrangers(std::string& out, const CheckReport& report,
                     const std::vector<StrangerRow>& strangers) {
  AppendFamily(out, "lanterix_strangers",
               "Devices on the local links that the description file does not name, seen "
               "within the last day and not acknowledged.");
  const auto unacknowledged = std::count_if(strangers.begin(), strangers.end(),
                                            [](const StrangerRow& row) { return !row.acknowledged; });
  AppendSample(out, "lanterix_strangers", {{"network", report.title}},
               std::to_string(unacknowledged));
  AppendFamily(out, "lanterix_stranger_info",
               "Always 1, for each stranger seen within the last day; the labels carry its "
               "MAC address, addresses, card's maker, DNS name, whether the MAC address is "
               "randomised and whether it was acknowledged.");
  for (const StrangerRow& row : strangers) {
    AppendSample(out, "lanterix_stranger_info",
                 {{"network", report.title},
                  {"mac_address", row.macAddress},
                  {"addresses", row.addresses},
                  {"vendor", row.maker},
                  {"dns_name", row.dnsName},
                  {"randomised", row.randomised ? "1" : "0"},
                  {"acknowledged", row.acknowledged ? "1" : "0"}},
                 "1");
  }
  AppendFamily(out, "lanterix_stranger_last_seen_timestamp_seconds",
               "When each stranger of lanterix_stranger_info was last seen, in seconds since "
               "the Unix epoch.");
  for (const StrangerRow& row : strangers)
    AppendSample(out, "lanterix_stranger_last_seen_timestamp_seconds",
                 {{"network", report.title}, {"mac_address", row.macAddress}},
                 UnixSeconds(row.lastSeen));
}

}  // namespace

std::string PrometheusReport(const CheckReport& report) {
  const std::vector<const ReportRow*> hosts = DistinctHosts(report);
  std::string out;
  AppendFamily(out, "lanterix_host_up",
               "1 when the host answered a ping, 0 when it is dead; absent while its state "
               "is unknown.");
  for (const ReportRow* row : hosts) {
    const std::string_view state = StateOf(*row);
    if (state != "unknown")
      AppendSample(out, "lanterix_host_up", HostLabels(report, *row),
                   state == "alive" ? "1" : "0");
  }

  AppendFamily(out, "lanterix_host_present",
               "1 when the host answered a ping or answered on the local link (ARP) during the "
               "check, 0 otherwise.");
  for (const ReportRow* row : hosts)
    AppendSample(out, "lanterix_host_present", HostLabels(report, *row), row->present ? "1" : "0");

  AppendFamily(out, "lanterix_host_state",
               "The host's state (alive, dead or unknown): 1 for the current one, 0 for the "
               "others.");
  for (const ReportRow* row : hosts) {
    for (const std::string_view state : kStates) {
      Labels labels = HostLabels(report, *row);
      labels.emplace_back("state", state);
      AppendSample(out, "lanterix_host_state", labels, state == StateOf(*row) ? "1" : "0");
    }
  }

  AppendFamily(out, "lanterix_host_info",
               "Always 1; the labels carry the host's description from the file.");
  for (const ReportRow* row : hosts) {
    Labels labels = HostLabels(report, *row);
    labels.emplace_back("description", row->description);
    AppendSample(out, "lanterix_host_info", labels, "1");
  }

  // What the tools found has series of its own, so that a value that comes or goes
  // leaves lanterix_host_info alone. A history of the last MAC address known would fill
  // the MAC address of a host that is away here.
  AppendFoundValues(out, report, hosts, "lanterix_host_mac_address_info",
                    "Always 1, while the host's MAC address is known; the labels carry it and "
                    "the network card's maker.",
                    [](const ReportRow& row) -> std::optional<Labels> {
                      const std::optional<std::string> mac = MacAddressForScripts(row);
                      if (!mac) return std::nullopt;
                      return Labels{{"mac_address", *mac}, {"vendor", row.vendor.value_or("")}};
                    });
  AppendFoundValues(out, report, hosts, "lanterix_host_dns_name_info",
                    "Always 1, while the host's DNS name is known; the label carries it.",
                    [](const ReportRow& row) -> std::optional<Labels> {
                      const std::optional<std::string> name = DnsNameForScripts(row);
                      if (!name) return std::nullopt;
                      return Labels{{"dns_name", *name}};
                    });

  // How well the host answered: its replies' times (a sample for each of min, avg and max,
  // while a reply came back) and the share of requests lost (while it had a ping run).
  AppendFamily(out, "lanterix_host_rtt_seconds",
               "Round-trip times of the check's replies, by type: min, avg or max; a reply "
               "under a millisecond counts as 0.5 ms; absent when no reply came back.");
  for (const ReportRow* row : hosts) {
    const std::optional<ReplyFigures> figures = ReplyFiguresOf(*row);
    if (!figures || !figures->averageMs) continue;
    const std::array<std::pair<std::string_view, double>, 3> types{
        {{"min", *figures->minimumMs}, {"avg", *figures->averageMs}, {"max", *figures->maximumMs}}};
    for (const auto& [type, ms] : types) {
      Labels labels = HostLabels(report, *row);
      labels.emplace_back("type", type);
      AppendSample(out, "lanterix_host_rtt_seconds", labels, SampleValue(ms / 1000));
    }
  }
  AppendFamily(out, "lanterix_host_loss_ratio",
               "Requests without a reply / requests sent in the check (a router's unreachable "
               "report is no reply); absent when the host had no ping run.");
  for (const ReportRow* row : hosts) {
    if (const std::optional<ReplyFigures> figures = ReplyFiguresOf(*row))
      AppendSample(out, "lanterix_host_loss_ratio", HostLabels(report, *row),
                   SampleValue(figures->lossRatio));
  }

  // Only with a history: without one these families stay out, as they were.
  AppendHistoryValues(out, report, hosts, "lanterix_host_last_seen_timestamp_seconds",
                      "When a check last found the host, in seconds since the Unix epoch; "
                      "absent while the history has never seen it.",
                      [](const ReportRow& row) -> std::optional<std::string> {
                        if (!row.lastSeen) return std::nullopt;
                        return UnixSeconds(*row.lastSeen);
                      });
  AppendHistoryValues(out, report, hosts, "lanterix_host_uptime_ratio", kUptimeHelp,
                      [](const ReportRow& row) -> std::optional<std::string> {
                        if (!row.dayUptime) return std::nullopt;
                        return SampleValue(*row.dayUptime);
                      },
                      {{"window", WindowLabel(kDayUptimeWindow)}});

  if (report.strangers) AppendStrangers(out, report, *report.strangers);

  const Labels checkLabels{{"network", report.title}, {"dns_server", report.dnsServer}};
  AppendFamily(out, "lanterix_check_duration_seconds", "How long the last check took.");
  AppendSample(out, "lanterix_check_duration_seconds", checkLabels,
               SampleValue(report.duration.count()));
  AppendFamily(out, "lanterix_check_timestamp_seconds",
               "When the last check started, in seconds since the Unix epoch.");
  AppendSample(out, "lanterix_check_timestamp_seconds", checkLabels,
               UnixSeconds(report.started));
  return out;
}

std::string PrometheusUptimeReport(const UptimeReport& report) {
  // Every series says its window, so that reports over other windows (and a check's own
  // uptime, over the last day) can stand beside it in one textfile folder.
  const std::string window = WindowLabel(
      std::chrono::duration_cast<std::chrono::seconds>(report.until - report.since));
  // Of hosts that share address and name, the first stands for them all.
  std::set<std::pair<std::string_view, std::string_view>> seen;
  std::vector<std::pair<Labels, const UptimeRow*>> hosts;
  for (const UptimeRow& row : report.rows) {
    if (!seen.emplace(row.address, row.name).second) continue;
    hosts.push_back(
        {{{"network", report.title}, {"address", row.address}, {"name", row.name}, {"window", window}},
         &row});
  }
  std::string out;
  auto appendFamily = [&](std::string_view name, std::string_view help, bool checkedOnly,
                          const std::function<std::string(const UptimeRow&)>& value) {
    AppendFamily(out, name, help);
    for (const auto& [labels, row] : hosts) {
      if (!checkedOnly || row->ratio) AppendSample(out, name, labels, value(*row));
    }
  };
  appendFamily("lanterix_host_uptime_ratio", kUptimeHelp, true,
               [](const UptimeRow& row) { return SampleValue(*row.ratio); });
  appendFamily("lanterix_host_checked_seconds", "How long the host was checked in the window.",
               false, [](const UptimeRow& row) { return std::to_string(row.checked.count()); });
  appendFamily("lanterix_host_outages",
               "How many times the host was not present in the window (checked time only).", false,
               [](const UptimeRow& row) { return std::to_string(row.outages); });
  appendFamily("lanterix_host_longest_outage_seconds",
               "The longest of those outages, in checked time.", false, [](const UptimeRow& row) {
                 return std::to_string(row.longestOutage.count());
               });
  AppendFamily(out, "lanterix_host_rtt_median_seconds",
               "The median round-trip time of the host's replies in the window, from the "
               "history; absent when no reply came back.");
  for (const auto& [labels, row] : hosts) {
    if (row->medianMs)
      AppendSample(out, "lanterix_host_rtt_median_seconds", labels, SampleValue(*row->medianMs / 1000));
  }
  AppendFamily(out, "lanterix_host_window_loss_ratio",
               "Requests lost / requests sent in the window, from the history; absent when "
               "none was sent.");
  for (const auto& [labels, row] : hosts) {
    if (row->lossRatio)
      AppendSample(out, "lanterix_host_window_loss_ratio", labels, SampleValue(*row->lossRatio));
  }
  AppendFamily(out, "lanterix_uptime_window_seconds", "How long the window is.");
  AppendSample(out, "lanterix_uptime_window_seconds",
               {{"network", report.title}, {"window", window}},
               SampleValue(std::chrono::duration<double>(report.until - report.since).count()));
  return out;
}

std::string PrometheusExporterSeries(const ExporterCounts& counts) {
  std::string out;
  AppendFamily(out, "lanterix_build_info", "Always 1; the label carries lanterix-check's version.");
  AppendSample(out, "lanterix_build_info", {{"version", counts.version}}, "1");
  AppendFamily(out, "lanterix_exporter_checks_total",
               "Checks finished since lanterix-check started.", "counter");
  AppendSample(out, "lanterix_exporter_checks_total", {}, std::to_string(counts.checks));
  AppendFamily(out, "lanterix_exporter_check_failures_total",
               "Checks that ended without results since lanterix-check started.", "counter");
  AppendSample(out, "lanterix_exporter_check_failures_total", {}, std::to_string(counts.failures));
  AppendFamily(out, "lanterix_exporter_check_seconds_total",
               "How long the finished checks took, together.", "counter");
  AppendSample(out, "lanterix_exporter_check_seconds_total", {}, SampleValue(counts.checkSeconds));
  if (counts.lastFinished) {
    AppendFamily(out, "lanterix_exporter_last_check_timestamp_seconds",
                 "When the last finished check ended, in seconds since the Unix epoch.");
    AppendSample(out, "lanterix_exporter_last_check_timestamp_seconds", {},
                 UnixSeconds(*counts.lastFinished));
  }
  return out;
}
