#include "model/escaping.h"
#include "cli/formats.h"
#include "history/changekind.h"
#include "model/macaddress.h"
#include "model/utf8.h"
#include "model/valuetext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr std::string_view kNoValue = "-";
constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kColourReset = "\x1b[0m";

struct Column {
  std::string_view header;
  bool alignRight = false;
};
constexpr std::array kColumns{
    Column{"#", true},       Column{"Name"},         Column{"Address"},
    Column{"State"},         Column{"Present"},      Column{"Replies", true},
    Column{"Loss", true},    Column{"Min/avg/max ms"}, Column{"MAC address"},
    Column{"Vendor"},        Column{"DNS name"},     Column{"Description"},
};
constexpr std::size_t kStateColumn = 3;
using Cells = std::array<std::string, kColumns.size()>;

std::string Shown(const std::optional<std::string>& value) {
  return value ? TerminalText(*value) : std::string(kNoValue);
}

std::string_view StateColour(std::string_view state) {
  if (state == "alive") return "\x1b[32m";
  if (state == "dead") return "\x1b[31m";
  if (state == "unknown") return "\x1b[33m";
  return {};
}

// The state as shown, wrapped in its colour; padding stays outside the colour codes.
std::string ShownState(const std::optional<std::string>& state, bool colour) {
  std::string shown = Shown(state);
  const std::string_view code = colour && state ? StateColour(*state) : std::string_view();
  if (code.empty()) return shown;
  return std::string(code) + shown + std::string(kColourReset);
}

// The MAC address in the one form of every table: dashes, lower case.
std::optional<std::string> TableMac(const std::optional<std::string>& mac) {
  if (!mac) return std::nullopt;
  return MacAddressInDashForm(*mac);
}

// "3/4", "25%" and "1/2/5" (times as the window shows them, "<1" under a millisecond).
std::array<std::string, 3> ReplyCells(const ReportRow& row) {
  if (!row.replies) return {std::string(kNoValue), std::string(kNoValue), std::string(kNoValue)};
  const PingReplies& replies = *row.replies;
  const auto trip = RoundTripOf(replies.timesUs);
  return {std::to_string(replies.Received()) + "/" + std::to_string(replies.sent),
          std::to_string(std::lround(replies.LossRatio() * 100)) + "%",
          trip ? MillisecondsText(trip->minimum) + "/" + MillisecondsText(trip->average) + "/" +
                     MillisecondsText(trip->maximum)
               : std::string(kNoValue)};
}

Cells HostCells(const ReportRow& row) {
  const auto [replies, loss, times] = ReplyCells(row);
  return {std::to_string(row.number), TerminalText(row.name), TerminalText(row.address),
          Shown(row.state),           row.present ? "yes" : "no", replies,
          loss,                       times,                  Shown(TableMac(row.macAddress)),
          Shown(row.vendor),          Shown(row.dnsName),     TerminalText(row.description)};
}

void AppendLine(std::string& out, const Cells& cells, const std::vector<std::size_t>& widths,
                const std::string& stateText) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += kColumnGap;
    const std::string padding(widths[i] - DisplayWidth(cells[i]), ' ');
    const std::string& text = i == kStateColumn ? stateText : cells[i];
    line += kColumns[i].alignRight ? padding + text : text + padding;
  }
  line.erase(line.find_last_not_of(' ') + 1);
  out += line;
  out += '\n';
}

}  // namespace

std::string TableReport(const CheckReport& report, bool colour) {
  std::vector<Cells> rows;
  Cells header;
  std::transform(kColumns.begin(), kColumns.end(), header.begin(),
                 [](const Column& c) { return std::string(c.header); });
  rows.push_back(header);
  for (const ReportRow& row : report.rows) rows.push_back(HostCells(row));

  std::vector<std::size_t> widths(kColumns.size(), 0);
  for (const Cells& cells : rows)
    for (std::size_t i = 0; i < cells.size(); ++i)
      widths[i] = std::max(widths[i], DisplayWidth(cells[i]));

  std::string out;
  if (!report.title.empty()) out += TerminalText(report.title) + "\n";
  out += report.dnsServer.empty() ? std::string("No DNS server")
                                  : "DNS server " + TerminalText(report.dnsServer);
  out += "\n\n";
  AppendLine(out, rows[0], widths, rows[0][kStateColumn]);
  for (std::size_t i = 1; i < rows.size(); ++i)
    AppendLine(out, rows[i], widths, ShownState(report.rows[i - 1].state, colour));
  return out + SummaryLine(report);
}

std::string SummaryLine(const CheckReport& report) {
  using namespace std::chrono;
  const duration<double> took = std::isfinite(report.duration.count()) ? report.duration
                                                                        : duration<double>();
  const auto ended = report.started + duration_cast<system_clock::duration>(took);
  return CountsText(CountStates(report)) + "; checked " + LocalClockTime(ended) + " in " +
         FixedDecimal(report.duration.count(), 1) + " s\n";
}

namespace {

// The state, and that the host is there although ping got no answer.
std::string ShownWatchedHost(const WatchedHost& host, bool colour) {
  const bool onLinkOnly = host.present && host.state != "alive";
  return ShownState(host.state, colour) + (onLinkOnly ? " (present)" : "");
}

}  // namespace

std::string WatchChangeLine(std::chrono::system_clock::time_point when, std::string_view name,
                            std::string_view address, const WatchedHost& before,
                            const WatchedHost& after, bool colour) {
  return LocalClockTime(when) + std::string(kColumnGap) + TerminalText(name) +
         std::string(kColumnGap) + TerminalText(address) + std::string(kColumnGap) +
         std::string(ChangeKindWord(ChangeKind::Changed)) + std::string(kColumnGap) +
         ShownWatchedHost(before, colour) + " -> " + ShownWatchedHost(after, colour) + "\n";
}
