#pragma once

#include "evaluation/pingreplies.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

/// One host of a finished check as the headless program reports it.
struct ReportRow {
  int number = 0;  ///< host number, from 1, as the window's grid row
  std::string name;
  std::string description;
  std::string address;
  std::optional<std::string> state;  ///< "alive", "dead" or "unknown"
  std::optional<std::string> macAddress;  ///< as arp printed it ("00-11-22-33-44-55")
  std::optional<std::string> dnsName;     ///< as the window shows it ("-unknown-": no name)
  std::optional<std::string> vendor;  ///< maker of the network card, from the MAC address
  /// It answered a ping, or it answered on the local link (ARP) during the check.
  bool present = false;
  /// The start of the last check that found the host, when a history knows it.
  std::optional<std::chrono::system_clock::time_point> lastSeen{};
  /// Time present / time checked over the last kDayUptimeWindow, when a history knows the
  /// host.
  std::optional<double> dayUptime{};
  /// The requests of the host's ping run and their replies; nullopt without a ping run.
  std::optional<PingReplies> replies{};
};

/// The stretch of a check report's uptime (ReportRow::dayUptime), up to the check's end.
inline constexpr std::chrono::hours kDayUptimeWindow{24};

/// A device on the local links that the description file does not name, as the history
/// knows it (under --strangers).
struct StrangerRow {
  std::string macAddress;  ///< colon form
  std::string addresses;   ///< every address it was seen at, latest first, space-separated
  std::string maker;
  std::string dnsName;
  bool randomised = false;
  bool acknowledged = false;
  std::chrono::system_clock::time_point lastSeen{};
};

/// How far back the strangers of a check report reach (CheckReport::strangers).
inline constexpr std::chrono::hours kStrangersWindow{24};

/// A finished check of one description file.
struct CheckReport {
  std::string title;
  std::string dnsServer;
  std::chrono::system_clock::time_point started;
  std::chrono::duration<double> duration{};
  std::vector<ReportRow> rows;
  /// Why a column has no values, as the window says it ("DNS names not read: ...").
  std::vector<std::string> notes;
  /// Under --strangers: the strangers seen within kStrangersWindow, the latest first.
  std::optional<std::vector<StrangerRow>> strangers{};
};

#include "evaluation/checksummary.h"
#include "evaluation/hostresult.h"
#include "model/computer.h"

#include <functional>

/// The maker of a network card, from its MAC address as arp printed it.
using VendorLookup = std::function<std::optional<std::string>(const std::string& macAddress)>;

/// The report of a finished check: one row per host, in file order, with the results
/// the evaluation gave (results may be shorter than hosts: the rest have no values).
CheckReport MakeReport(const std::string& title, const std::string& dnsServer,
                       const TComputers& hosts, const HostResults& results,
                       std::chrono::system_clock::time_point started,
                       std::chrono::duration<double> duration, const VendorLookup& vendorOf);

/// The MAC address for scripts, as ip neigh, nmap and arp-scan write it:
/// "00:11:22:33:44:55", lower case (text that is no MAC address stays as it is);
/// nullopt where there is none.
std::optional<std::string> MacAddressForScripts(const ReportRow& row);

/// The DNS name for scripts: nullopt where the lookup found none or none was read.
std::optional<std::string> DnsNameForScripts(const ReportRow& row);

/// Why a row has no DNS name for scripts: "no name" (the lookup found none) or "not read"
/// (the check read no names for it; the notes say why); nullopt when it has one.
std::optional<std::string> WhyNoDnsName(const ReportRow& row);

/// The replies' figures for scripts: counts, the loss as a ratio, and the times in
/// milliseconds (nullopt where no reply came back; a reply under a millisecond counts as
/// 0.5 ms; the average to the microsecond).
struct ReplyFigures {
  int sent = 0;
  int received = 0;
  double lossRatio = 0;
  std::optional<double> minimumMs{};
  std::optional<double> averageMs{};
  std::optional<double> maximumMs{};
};

/// The figures of a row; nullopt when it has no ping run.
std::optional<ReplyFigures> ReplyFiguresOf(const ReportRow& row);

/// How many hosts are in each state (no state counts as unknown), and how many of the
/// others are present all the same.
CheckSummary CountStates(const CheckReport& report);

/// 0 when every host is present (alive, or answered on the local link), 1 otherwise.
int ExitStatusOf(const CheckReport& report);
