#pragma once

#include "cli/formats.h"
#include "cli/historyoptions.h"
#include "cli/notifyoptions.h"
#include "cli/strangeroptions.h"
#include "cli/wakeoptions.h"
#include "web/listenaddress.h"

#include <optional>
#include <string>
#include <vector>

/// When the table's states are coloured.
enum class ColourChoice { Auto, Always, Never };

/// What the command line of lanterix-check asks for.
struct CheckOptions {
  std::string file;                    ///< the description file; "-": standard input
  std::vector<std::string> addresses;  ///< addresses to check, given instead of a file
  std::optional<std::string> dnsServer;  ///< --dns: the DNS server of addresses
  ReportFormat format = ReportFormat::Table;
  std::optional<std::string> output;      ///< --output: results to this file, replaced whole
  std::optional<std::string> transcript;  ///< --transcript: the tools' output to this file
  std::optional<int> jobs;                ///< --jobs; unset: as many as the limits allow
  std::optional<double> watchSeconds;     ///< --watch: check again every so many seconds
  bool quiet = false;
  HistoryChoices history;  ///< --history and the options that read or feed it
  StrangerChoices strangers;  ///< --strangers and its companions
  WakeChoice wake;                        ///< --wake and its companions
  NotifyChoices notify;                   ///< --notify-test and its file
  std::optional<ListenAddress> listen;    ///< --listen: serve the results over HTTP
  std::optional<std::string> webUsers;    ///< --web-users: ask for basic authentication
  std::optional<int> maxConnections;      ///< --max-connections: clients served at once
  ColourChoice colour = ColourChoice::Auto;
  bool help = false;
  bool version = false;
};

/// The command line parsed, or the usage error to report (one line, without the program's
/// name). Options follow GNU conventions: long and short forms, "--opt=value" and
/// "--opt value", "-jN", options after the file, "--" ending the options. The operands are
/// one description file ("-" for standard input), or addresses when every one is an
/// IPv4 address.
struct ParsedCommandLine {
  CheckOptions options;
  std::string error;
};
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// How often --listen checks without --watch.
inline constexpr double kListenDefaultWatchSeconds = 60;
/// Clients --listen serves at once without --max-connections.
inline constexpr int kDefaultMaxConnections = 64;

/// The text of --help.
std::string UsageText();

/// An option's value read as a whole number from lowest to highest; none for anything
/// else (other characters, out of range).
std::optional<long> WholeNumberIn(const char* text, long lowest, long highest);
