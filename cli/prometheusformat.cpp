#include "cli/escaping.h"
#include "cli/formats.h"
#include "cli/valuetext.h"

#include <array>
#include <cmath>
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

void AppendFamily(std::string& out, std::string_view name, std::string_view help) {
  out += "# HELP " + std::string(name) + ' ' + std::string(help) + '\n';
  out += "# TYPE " + std::string(name) + " gauge\n";
}

void AppendSample(std::string& out, std::string_view name, const Labels& labels,
                  std::string_view value) {
  out += name;
  out += '{';
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out += ',';
    out += std::string(labels[i].first) + "=\"" + PrometheusLabelValue(labels[i].second) + '"';
  }
  out += "} ";
  out += value;
  out += '\n';
}

Labels HostLabels(const CheckReport& report, const ReportRow& row) {
  return {{"network", report.title},
          {"row", std::to_string(row.number)},
          {"name", row.name},
          {"address", row.address}};
}

// Any state other than alive and dead, and no state at all, counts as unknown.
std::string_view StateOf(const ReportRow& row) {
  if (row.state && (*row.state == "alive" || *row.state == "dead")) return *row.state;
  return "unknown";
}

}  // namespace

std::string PrometheusReport(const CheckReport& report) {
  std::string out;
  AppendFamily(out, "lanterix_host_up",
               "1 when the host answered a ping, 0 when it is dead; absent while its state "
               "is unknown.");
  for (const ReportRow& row : report.rows) {
    const std::string_view state = StateOf(row);
    if (state != "unknown")
      AppendSample(out, "lanterix_host_up", HostLabels(report, row), state == "alive" ? "1" : "0");
  }

  AppendFamily(out, "lanterix_host_present",
               "1 when the host answered a ping or answered on the local link (ARP) during the "
               "check, 0 otherwise.");
  for (const ReportRow& row : report.rows)
    AppendSample(out, "lanterix_host_present", HostLabels(report, row), row.present ? "1" : "0");

  AppendFamily(out, "lanterix_host_state",
               "The host's state (alive, dead or unknown): 1 for the current one, 0 for the "
               "others.");
  for (const ReportRow& row : report.rows) {
    for (const std::string_view state : kStates) {
      Labels labels = HostLabels(report, row);
      labels.emplace_back("state", state);
      AppendSample(out, "lanterix_host_state", labels, state == StateOf(row) ? "1" : "0");
    }
  }

  AppendFamily(out, "lanterix_host_info",
               "Always 1; the labels carry the host's description, MAC address, DNS name and "
               "network card maker.");
  for (const ReportRow& row : report.rows) {
    Labels labels = HostLabels(report, row);
    labels.emplace_back("description", row.description);
    labels.emplace_back("mac_address", row.macAddress.value_or(""));
    labels.emplace_back("dns_name", row.dnsName.value_or(""));
    labels.emplace_back("vendor", row.vendor.value_or(""));
    AppendSample(out, "lanterix_host_info", labels, "1");
  }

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
